#include "dorsk/platform/directories.h"

#include "dorsk/base/environment.h"

namespace dorsk::platform {
namespace {

Result<Path> xdg_dir(const char* variable, const char* below_home) {
  if (Path chosen = env_var(variable).value_or(""); chosen.is_absolute()) return chosen;
  const Path home = env_var("HOME").value_or("");
  if (!home.is_absolute()) return fail("neither {} nor HOME names a folder", variable);
  return home / below_home;
}

}  // namespace

Result<Path> user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

Result<Path> app_data_dir() { return TRY(user_data_dir()) / kBundleIdentifier; }

Result<Path> app_log_dir() {
  return TRY(xdg_dir("XDG_STATE_HOME", ".local/state")) / kBundleIdentifier;
}

IoResult<> create_private_folder(const Path& path) {
  TRY(create_folder(path));
  std::error_code unsupported;  // Some file systems have no permissions.
  permissions(path, std::filesystem::perms::owner_all, unsupported);
  return {};
}

IoResult<Path> executable_path() {
  std::error_code error;
  Path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(error);
  return path;
}

}  // namespace dorsk::platform
