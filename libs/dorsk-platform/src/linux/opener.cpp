#include "dorsk/platform/opener.h"

#include <glib.h>

#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"

namespace dorsk::platform {
namespace {

using CommandLine = std::vector<std::string>;

Result<> launch(CommandLine command) {
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  constexpr auto kFlags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
  GError* error = nullptr;
  g_spawn_async(nullptr, arguments.data(), nullptr, kFlags, nullptr, nullptr, nullptr, &error);
  const CHandle<GError, g_error_free> owner(error);
  if (error) return fail(error->message);
  return {};
}

/// An absolute path cannot be taken for an option.
Result<Path> existing(const Path& path) {
  std::error_code error;
  Path resolved = canonical(path, error);
  if (error) return fail("{}: {}", path.string(), error.message());
  return resolved;
}

std::vector<CommandLine> settings_programs(SettingsPane pane) {
  if (pane == SettingsPane::Accessibility) {
    return {{"gnome-control-center", "universal-access"}, {"systemsettings", "kcm_access"}};
  }
  return {{"gnome-control-center", "sound"},
          {"systemsettings", "kcm_pulseaudio"},
          {"pavucontrol", pane == SettingsPane::Microphone ? "--tab=4" : "--tab=3"}};
}

}  // namespace

Result<> open_url(const std::string& url) {
  if ((!url.starts_with("https://") && !url.starts_with("http://")) || contains(url, '\0')) {
    return fail("not a web address");
  }
  return launch({"xdg-open", url});
}

Result<> open_folder(const Path& folder) {
  const Path resolved = TRY(existing(folder));
  return launch({"xdg-open", resolved});
}

Result<> reveal_file(const Path& file) { return open_folder(TRY(existing(file)).parent_path()); }

Result<> open_settings_pane(SettingsPane pane) {
  Result<> outcome;
  for (CommandLine& program : settings_programs(pane)) {
    outcome = launch(std::move(program));
    if (outcome) break;
  }
  return outcome;
}

}  // namespace dorsk::platform
