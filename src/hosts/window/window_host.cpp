/*
 * Brings up the window in a fixed order: claim the single instance, open the display, start the
 * application, open the window, then run its loop until it ends. Application events reach the page
 * through the `shown` pointer, and page messages reach the dispatcher through the PageConnection.
 * Links of this start and of later ones both end in on_deep_link_urls. The callbacks refer to
 * locals of run_window, so the order in which those are declared also decides what is still alive
 * during the exit.
 */
#include "hosts/window/window_host.h"

#include "app/application.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/json_reader.h"
#include "dorsk/base/log.h"
#include "dorsk/base/text.h"
#include "dorsk/platform/directories.h"
#include "dorsk/platform/languages.h"
#include "dorsk/platform/single_instance.h"
#include "hosts/request_line.h"
#include "hosts/window/embedded.h"
#include "hosts/window/page_connection.h"
#include "shell/identity_migration.h"

namespace dorsk::hosts {
namespace {

using Links = std::vector<std::string>;

// The environment variable comes before the platform's list: " de, ,en" gives "de" and "en". A
// value that is not UTF-8 or holds only blanks counts as unset.
std::vector<std::string> system_locales() {
  std::string chosen = env_var("ORVIK_SYSTEM_LOCALES").value_or("");
  if (!is_valid_utf8(chosen)) chosen.clear();
  std::vector<std::string> locales;
  for (std::string_view locale : split(chosen, ',')) {
    if (!is_blank(locale)) locales.emplace_back(trim(locale));
  }
  return locales.empty() ? platform::preferred_languages() : locales;
}

Result<platform::WindowConfig> window_config(const Deployment& deployment,
                                             const PageConnection& page) {
  platform::WindowConfig config{
      .title = "Tallowick",
      .width = 1040,
      .height = 740,
      .min_width = 820,
      .min_height = 640,
      .page_bundle = page_bundle(),
      .init_scripts = {page.init_script()},
      .on_external_link = [](const std::string& url) { (void)open_link(url); }};
  config.profile_dir = shell::web_profile_dir(TRY(platform::user_data_dir()));
  if (const auto locales = system_locales(); !locales.empty()) {
    config.init_scripts.push_back(
        fmt::format("window.__TALLOWICK_SYSTEM_LOCALES__ = {};", Json(locales).dump()));
  }
  // Goes last in the list, after the bridge and the locales.
  if (!deployment.page_script.empty()) {
    config.init_scripts.push_back(deployment.page_script);
    config.print_console = true;
  }
  return config;
}

// A failure is logged and does not stop the start; the result tells the application whether links
// can return to it.
bool register_deep_links() {
  const auto executable = platform::executable_path();
  const Result<> registered = executable ? platform::register_url_scheme("tallowick", *executable)
                                         : fail(executable.error().message());
  if (!registered)
    kAppLog.warn("dorsk: links will not reach the application: {}", registered.error());
  return registered.has_value();
}

}  // namespace

Result<> run_window(const Deployment& deployment, shell::ExitRequest& exit, const Links& links) {
  const Path data_dir = TRY(platform::app_data_dir());
  // The links travel as a JSON array, which the listener of the running instance parses back
  // below. Both ends have to keep the same format.
  const auto instance = platform::SingleInstance::claim(data_dir.native(), Json(links).dump());
  if (!instance) return {};
  if (const Result<> display = platform::open_display(); !display) {
    return fail("{}; see --help for the ways to run without one", display.error());
  }

  // The application comes first, as its start may move the profile that the window opens, and it
  // goes first, as its exit still sends events. Until there is a page, nobody is there to hear.
  std::unique_ptr<platform::Window> window;
  // Atomic, so that an event callback on another thread can read it while this one stores the
  // window.
  std::atomic<platform::Window*> shown = nullptr;
  const auto application = TRY(app::Application::start(
      deployment,
      {.exit = exit,
       .set_title = [&](std::string title) { window->set_title(std::move(title)); },
       .focus_window = [&] { window->present(); },
       .deep_link_return = register_deep_links()},
      [&](std::string_view name, const Json& payload) {
        if (auto* target = shown.load())
          PageConnection::send(*target, event_message(name, payload));
      }));

  const PageConnection page;
  platform::WindowConfig config = TRY(window_config(deployment, page));
  config.on_message = [&](std::string message) {
    page.receive(std::move(message), *window, application->dispatcher());
  };
  window = platform::Window::open(std::move(config));
  shown = window.get();

  application->on_deep_link_urls(links);
  // A message that cannot be parsed counts as having no links, and the window still comes to the
  // front.
  const Thread later_starts = instance->listen([&](const std::string& message) {
    application->on_deep_link_urls(parse_json_as<Links>(message).value_or(Links()));
    window->present();
  });
  // If the exit has already been requested, this closes the window at once, on this thread and
  // before run(). Otherwise it runs on the thread that requests the stop. Its destructor waits for
  // a callback running on another thread, so the window is not destroyed under it.
  const std::stop_callback close_window(exit.token(), [&] { window->close(); });
  window->run();
  return {};
}

}  // namespace dorsk::hosts
