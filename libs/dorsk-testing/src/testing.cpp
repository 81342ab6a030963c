/*
 * Helpers that wait for a condition or change the surroundings of a test for the length of a
 * scope. The environment and the file size limit belong to the whole process, so their changes
 * reach other threads too.
 */
#include "dorsk/testing/testing.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "dorsk/base/duration.h"
#include "dorsk/base/environment.h"

namespace dorsk::testing {
namespace {

// NOLINTBEGIN(concurrency-mt-unsafe): tests set variables before they start threads.
void set_env(const char* name, const std::optional<std::string>& value) {
  // A missing value unsets the variable, so one that did not exist before is gone again after the
  // restore.
  value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}
// NOLINTEND(concurrency-mt-unsafe)

std::uint64_t exchange_file_size_limit(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit changes; the hard one stays, so the old value can be set again without
  // privileges.
  const std::uint64_t previous = std::exchange(limit.rlim_cur, bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
  return previous;
}

}  // namespace

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TempDir::TempDir() {
  std::string name = std::filesystem::temp_directory_path() / "tallowick-test-XXXXXX";
  // `mkdtemp` writes the chosen name over the six X's in place.
  if (!mkdtemp(name.data())) panic("cannot create a temporary folder");
  path_ = name;
}

TempDir::~TempDir() { (void)remove_tree(path_); }

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : name_(name), previous_(env_var(name)) {
  set_env(name, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, previous_); }

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes)
    : previous_(exchange_file_size_limit(bytes)) {
  // The signal would otherwise kill the process at the limit; ignored, it lets the write fail with
  // an error.
  std::signal(SIGXFSZ, SIG_IGN);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() { exchange_file_size_limit(previous_); }

}  // namespace dorsk::testing
