/*
 * Waits on a local port for the browser's return. open binds the port; wait_for_browser_callback
 * then serves connections one after another: it reads a head, lets judge_loopback_request decide,
 * answers, and goes round again until a code, the deadline or a stop ends it. Waiting for input is
 * cut into polls of 50 ms, so a stop is noticed soon.
 */
#include "auth/loopback_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>

#include "auth/callback_query.h"
#include "dorsk/base/text.h"

namespace dorsk::auth {
namespace {

constexpr Duration kPollInterval = 50ms;
constexpr Duration kReadLimit = 3s;
constexpr std::size_t kMaxHeadSize = 8192;

constexpr std::string_view kCompletionPage =
    "<!doctype html><meta charset=utf-8><title>Tallowick</title>"
    "<body style=\"font-family:system-ui;text-align:center;margin-top:20vh\">"
    "<h2>Готово, вернитесь в Tallowick</h2><p>Done, return to Tallowick.</p></body>";

bool readable_soon(const File& socket) {
  pollfd entry{.fd = socket.descriptor(), .events = POLLIN};
  // Errors and hang-ups also make poll return a positive number, and the read or accept that
  // follows meets them. A poll that fails itself counts as nothing to read yet.
  return ::poll(&entry, 1, static_cast<int>(to_millis(kPollInterval))) > 0;
}

/// As much of the request's head as arrives in time.
std::string read_head(const File& connection, const std::stop_token& stop) {
  const Instant deadline = std::chrono::steady_clock::now() + kReadLimit;
  std::string head;
  std::array<char, 1024> block{};
  while (head.size() < kMaxHeadSize && !contains(head, "\r\n\r\n") && !stop.stop_requested() &&
         std::chrono::steady_clock::now() < deadline) {
    if (!readable_soon(connection)) continue;
    // A read error counts as the end of the connection. A block of 1024 bytes can carry the head
    // past the limit, from 8191 to 9215 bytes, hence the cut at the end.
    const std::size_t size = connection.read(block).value_or(0);
    if (size == 0) break;
    head.append(block.data(), size);
  }
  return head.substr(0, kMaxHeadSize);
}

/// A response is far smaller than a new connection's send buffer, so this never waits.
void write_loopback_response(const File& connection, std::string_view status_line,
                             std::string_view body) {
  // body.size() counts bytes, as Content-Length requires, which matters for the Cyrillic in the
  // page. MSG_NOSIGNAL keeps a browser that has hung up from ending the process with SIGPIPE.
  const std::string response = fmt::format(
      "HTTP/1.1 {}\r\n"
      "Access-Control-Allow-Origin: *\r\n"
      "Access-Control-Allow-Private-Network: true\r\n"
      "Access-Control-Allow-Methods: GET\r\n"
      "Access-Control-Allow-Headers: *\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Cache-Control: no-store\r\n"
      "Connection: close\r\n"
      "Content-Length: {}\r\n\r\n{}",
      status_line, body.size(), body);
  ::send(connection.descriptor(), response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

IoResult<LoopbackListener> LoopbackListener::open() {
  // Non-blocking, because a connection can vanish between poll and accept, and accept would then
  // block.
  File socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // The port stays zero, which makes the system pick a free one; getsockname then writes it into
  // `address`.
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  const int descriptor = socket.descriptor();
  if (descriptor < 0 || ::bind(descriptor, generic, size) != 0 ||
      ::listen(descriptor, SOMAXCONN) != 0 || ::getsockname(descriptor, generic, &size) != 0) {
    return fail(last_os_error());
  }
  return LoopbackListener(std::move(socket), ntohs(address.sin_port));
}

Result<std::string, LoopbackListener::Ending> LoopbackListener::wait_for_browser_callback(
    std::string_view state, const Clock& clock, Instant deadline, const std::stop_token& stop) && {
  // Moved into a local, so that each way out closes the port.
  const File socket = std::move(socket_);
  while (!stop.stop_requested()) {
    if (clock.now() >= deadline) return fail(Ending::Expired);
    if (!readable_soon(socket)) continue;
    const File connection(::accept4(socket.descriptor(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.descriptor() < 0) {
      // The waiting connection would make poll return at once, so without a pause this loop would
      // spin.
      system_clock()->sleep_for(kPollInterval, stop);  // Out of descriptors, say.
      continue;
    }
    const std::string head = read_head(connection, stop);
    if (stop.stop_requested()) break;
    LoopbackVerdict verdict = judge_loopback_request(head, state);
    write_loopback_response(connection, verdict.status_line, verdict.code ? kCompletionPage : "");
    if (verdict.code) return std::move(*verdict.code);
  }
  return fail(Ending::Cancelled);
}

}  // namespace dorsk::auth
