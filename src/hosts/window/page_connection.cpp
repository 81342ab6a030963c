/*
 * Takes requests from the page and sends answers and events back as script calls. The page gets a
 * random key through the init script, and a message has to begin with that key to be read at all.
 * The rest of the message is parsed as a request line; window requests are served here and others
 * go to the dispatcher, with one resolver answering for both.
 */
#include "hosts/window/page_connection.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/log.h"
#include "dorsk/platform/opener.h"
#include "hosts/request_line.h"
#include "hosts/window/embedded.h"

namespace dorsk::hosts {
namespace {

using platform::FileDialog;

std::string text_argument(const commands::CommandRequest& request, std::string_view key) {
  return std::string(request.args[key].as_string().value_or(""));
}

/// Serves what only a window can do; false for any other request.
bool serve_window_request(const commands::CommandRequest& request, platform::Window& window,
                          const commands::Resolver& resolver) {
  if (request.name == "window:open_url") {
    resolver(commands::to_answer(open_link(text_argument(request, "url"))));
    return true;
  }
  const bool saving = request.name == "window:save_dialog";
  if (!saving && request.name != "window:open_dialog") return false;
  window.choose_file({saving ? FileDialog::Purpose::Save : FileDialog::Purpose::Open,
                      text_argument(request, "title"), text_argument(request, "name")},
                     [resolver](const std::optional<Path>& choice) {
                       // A dialog closed without a choice is answered with an empty Json value,
                       // not with an error.
                       resolver(choice ? Json(choice->string()) : Json());
                     });
  return true;
}

}  // namespace

PageConnection::PageConnection() : invoke_key_(to_hex(random_bytes(16))) {}

std::string PageConnection::init_script() const {
  // The key consists of 32 hex digits, so it needs no escaping between the quotes.
  return fmt::format("({})(\"{}\");", bridge_script(), invoke_key_);
}

void PageConnection::receive(std::string message, platform::Window& window,
                             commands::Dispatcher& dispatcher) const {
  if (!message.starts_with(invoke_key_)) {
    return kAppLog.warn("dorsk: refused a request with a wrong invoke key");
  }
  message.erase(0, invoke_key_.size());
  RequestLine parsed = parse_request_line(std::move(message));
  // Holds the window by reference, so the window has to outlive every answer that is still to
  // come. The id is copied, as `parsed` is gone by the time a later answer arrives.
  const commands::Resolver resolver = [&window, id = parsed.id](commands::Answer answer) {
    send(window, answer_message(id, std::move(answer)));
  };
  if (!parsed.request) return resolver(fail(parsed.request.error()));
  if (serve_window_request(*parsed.request, window, resolver)) return;
  dispatcher.invoke_handler(std::move(*parsed.request), resolver);
}

// The inner dump makes the JSON text and the outer one quotes it: `{"a":1}` travels as
// `"{\"a\":1}"`. The `?.` drops the message when the page has no window.tallowick.
void PageConnection::send(platform::Window& window, const Json& message) {
  // It travels as one string literal, so nothing in it can become code.
  window.evaluate(fmt::format("window.tallowick?.receive({})", Json(message.dump()).dump()));
}

Result<> open_link(const std::string& url) {
  if (!url.starts_with("https://")) return fail("only https addresses can be opened");
  return platform::open_url(url);
}

}  // namespace dorsk::hosts
