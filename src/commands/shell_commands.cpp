/*
 * Registers the commands that concern the application itself: where its data lies, the system's
 * settings panes, the migration notice, a restart and the sign that the front end is ready. Names
 * from the front end are checked against a fixed set before anything is opened, and an unknown one
 * is answered with an error.
 */
#include "commands/shell_commands.h"

#include "dorsk/base/environment.h"
#include "dorsk/platform/opener.h"
#include "shell/migration_report.h"

namespace dorsk::commands {
namespace {

enum class StorageLocation { Data, Models, Database };

// Lets a handler take a `StorageLocation` as its argument, as `reveal_data_location` does. On an
// error `location` is left as it was.
Result<> read_json(const Json& json, StorageLocation& location) {
  const std::string name = TRY(from_json<std::string>(json));
  if (name != "data" && name != "models" && name != "database") {
    return fail("unknown variant `{}`, expected one of `data`, `models`, `database`", name);
  }
  // Other names were refused above, so what is neither "data" nor "models" must be "database".
  location = name == "data"     ? StorageLocation::Data
             : name == "models" ? StorageLocation::Models
                                : StorageLocation::Database;
  return {};
}

Result<> open_settings_pane(std::string_view name) {
  using platform::SettingsPane;
  const std::map<std::string_view, SettingsPane> panes = {
      {"microphone", SettingsPane::Microphone},
      {"screen", SettingsPane::SystemAudio},
      {"accessibility", SettingsPane::Accessibility}};
  // Must come before `at`, which throws for a name that is not in the map.
  if (!panes.contains(name)) return fail("unknown settings pane: {}", name);
  const Result<> opened = platform::open_settings_pane(panes.at(name));
  if (!opened) return fail("open settings: {}", opened.error());
  return {};
}

// The handlers copy the paths and the function, so the references passed here may end once this
// returns.
void add_storage_commands(CommandTable& table, const Path& data_dir, const Path& models_dir,
                          const std::function<Path()>& library_db_path) {
  // The database path is asked for at each call, as it can change while the application runs; the
  // two folders are fixed at registration.
  table.quick("storage_paths", {}, [=] {
    return Json::object({{"data", data_dir.string()},
                         {"models", models_dir.string()},
                         {"database", library_db_path().string()}});
  });
  table.quick("reveal_data_location", {"location"}, [=](StorageLocation location) {
    // The database is a file, shown in its folder; the other two are folders and are opened
    // themselves.
    if (location == StorageLocation::Database) return platform::reveal_file(library_db_path());
    const Path& folder = location == StorageLocation::Data ? data_dir : models_dir;
    (void)create_folder(folder);  // There is no models folder before the first download.
    return platform::open_folder(folder);
  });
}

}  // namespace

// `host` and `identity` are held by reference and must outlive the table.
void add_shell_commands(CommandTable& table, const shell::HostLink& host,
                        const shell::MigrationResult& identity, const Path& models_dir,
                        const std::function<Path()>& library_db_path) {
  add_storage_commands(table, identity.data_dir, models_dir, library_db_path);
  table.quick("identity_migration_notice", {}, [&] { return identity_migration_notice(identity); });

  table.quick("open_privacy_settings", {"pane"},
              [](const std::string& pane) { return open_settings_pane(pane); });
  table.quick("open_accessibility_settings", {},
              [] { return open_settings_pane("accessibility"); });

  table.quick("restart_app", {}, [&] { host.exit.request_restart(); });
  // Changes the title only when `DORSK_SMOKE_TEST` is set in the environment; otherwise the
  // request is just answered.
  table.quick("frontend_ready", {}, [&] {
    if (env_var("DORSK_SMOKE_TEST")) host.set_title("Tallowick [ready]");
  });
}

}  // namespace dorsk::commands
