#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dorsk/base/file.h"

namespace dorsk::platform {

struct WindowConfig {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  /// The page's files as a GResource bundle that outlives the window; it starts at /index.html.
  std::string_view page_bundle;
  /// Run in this order before the page's own scripts, and never in a frame inside it.
  std::vector<std::string> init_scripts;
  Path profile_dir;
  bool print_console = false;

  // These are called on the window's thread.

  /// Given each text that the page passes to `webkit.messageHandlers.host.postMessage`.
  std::function<void(std::string)> on_message;
  /// Given the address of a link that asks for a new window; none is ever opened.
  std::function<void(const std::string&)> on_external_link;
};

struct FileDialog {
  enum class Purpose { Open, Save };

  Purpose purpose = Purpose::Open;
  std::string title;
  std::string suggested_name;
};

/// Changes the process's locale and environment, so it must come before any thread that reads them.
Result<> open_display();

/// The application's one window. It shows the bundled page and never navigates elsewhere.
/// `run` and the destructor belong to the thread that opened it; the rest is for any thread.
class Window {
 public:
  /// Needs `open_display`.
  static std::unique_ptr<Window> open(WindowConfig config);

  virtual ~Window() = default;

  /// Loads the page and returns when the window has been closed, by the user or by `close`.
  virtual void run() = 0;
  virtual void close() = 0;

  virtual void present() = 0;
  virtual void set_title(std::string title) = 0;
  /// Scripts run in the order of the calls.
  virtual void evaluate(std::string script) = 0;
  /// `on_choice` gets none when the user cancels, and is dropped if the window closes first.
  virtual void choose_file(FileDialog dialog,
                           std::function<void(std::optional<Path>)> on_choice) = 0;
};

/// Makes the desktop hand `scheme:` links to `executable`, through a desktop entry of the user's.
Result<> register_url_scheme(std::string_view scheme, const Path& executable);

}  // namespace dorsk::platform
