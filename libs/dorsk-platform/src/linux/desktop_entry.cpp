#include <gio/gdesktopappinfo.h>

#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"
#include "dorsk/platform/directories.h"
#include "dorsk/platform/window.h"

namespace dorsk::platform {
namespace {

/// One argument of an Exec line, which is unescaped twice: as a value, then as a command.
std::string quote_argument(std::string_view argument) {
  std::string quoted;
  for (char c : argument) {
    if (contains("\"`$\\", c)) quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return fmt::format("\"{}\"", replace_all(replace_all(quoted, "\\", "\\\\"), "\n", "\\n"));
}

/// GLib refuses an entry whose first word names no program, and reads that word before it turns
/// "%%" back into "%". So a path with a percent sign comes second, after a program that is found.
std::string command_line(const Path& executable) {
  const std::string quoted = quote_argument(executable.native());
  return contains(executable.native(), '%') ? "env " + quoted : quoted;
}

}  // namespace

Result<> register_url_scheme(std::string_view scheme, const Path& executable) {
  const std::string type = fmt::format("x-scheme-handler/{}", scheme);
  const std::string entry = fmt::format(
      "[Desktop Entry]\nType=Application\nName=Tallowick\nComment=Transcribe meetings\n"
      "Icon=audio-input-microphone\nCategories=AudioVideo;Audio;\nExec={} %U\nMimeType={};\n",
      command_line(executable), type);
  const Path folder = TRY(user_data_dir()) / "applications";
  const Path path = folder / fmt::format("{}.desktop", kBundleIdentifier);
  if (read_file(path).value_or("") == entry) return {};

  TRY(create_folder(folder).map_error(io_error_text));
  TRY(write_file_atomically(path, entry).map_error(io_error_text));
  const CHandle<GDesktopAppInfo, g_object_unref> application(
      g_desktop_app_info_new_from_filename(path.c_str()));
  if (!application ||
      !g_app_info_set_as_default_for_type(G_APP_INFO(application.get()), type.c_str(), nullptr)) {
    (void)remove_file(path);  // So that the next start tries again.
    return fail("cannot become the handler of {}", type);
  }
  return {};
}

}  // namespace dorsk::platform
