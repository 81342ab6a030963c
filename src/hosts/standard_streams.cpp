#include "hosts/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace dorsk::hosts {
namespace {

/// Enough for the largest upload. Only the pages that get filled take memory.
constexpr std::size_t kLongLineRoom = std::size_t{32} * 1024 * 1024;

File duplicate(int descriptor) { return File(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3)); }

}  // namespace

ReservedOutput::ReservedOutput() : output_(duplicate(STDOUT_FILENO)) {
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

ReservedOutput::~ReservedOutput() {
  std::fflush(stdout);
  ::dup2(output_.lock_ignoring_poison()->descriptor(), STDOUT_FILENO);
}

InputLines::InputLines() : input_(duplicate(STDIN_FILENO)), wake_up_(::eventfd(0, EFD_CLOEXEC)) {}

std::optional<std::string> InputLines::next(const std::stop_token& stop) {
  std::size_t searched = 0;
  std::size_t end = 0;
  while ((end = pending_.find('\n', searched)) == pending_.npos) {
    searched = pending_.size();
    if (read_more(stop)) continue;
    if (pending_.empty() || stop.stop_requested()) return std::nullopt;
    pending_ += '\n';  // The last line need not end in one.
  }
  // An upload's line is large, so it is moved out and the short rest is copied.
  std::string line = std::exchange(pending_, pending_.substr(end + 1));
  line.resize(end);
  return line;
}

bool InputLines::read_more(const std::stop_token& stop) {
  if (input_.descriptor() < 0) return false;
  const std::stop_callback wake_up(stop, [this] { ::eventfd_write(wake_up_.descriptor(), 1); });
  std::array<pollfd, 2> watched{{{input_.descriptor(), POLLIN}, {wake_up_.descriptor(), POLLIN}}};
  TEMP_FAILURE_RETRY(::poll(watched.data(), watched.size(), -1));
  if (stop.stop_requested()) return false;

  std::array<char, kFileBlockSize> block;
  const std::size_t size = input_.read(block).value_or(0);
  // Growing step by step would hold a long line twice while it is moved.
  if (pending_.size() > kLongLineRoom / 32) pending_.reserve(kLongLineRoom);
  pending_.append(block.data(), size);
  return size > 0;
}

}  // namespace dorsk::hosts
