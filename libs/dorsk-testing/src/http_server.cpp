/*
 * Serves HTTP on a loopback port with one listening task and one further task for each connection.
 * A connection's task reads a request, records it, and sends the handler's bytes unchanged, until
 * the peer leaves, a reply asks to close, or a stop is requested. Blocking socket calls don't see
 * a stop token, so a stop callback shuts the socket down to end them.
 */
#include "dorsk/testing/http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::testing {
namespace {

// Appends one block at most. A closed connection and a read error both give false.
bool receive_more(const File& connection, std::string& received) {
  std::string block(kFileBlockSize, '\0');
  const std::size_t size = connection.read(block).value_or(0);
  received.append(block, 0, size);
  return size > 0;
}

std::optional<HttpServer::Request> read_request(const File& connection) {
  std::string received;
  std::size_t head_size = 0;
  while ((head_size = received.find("\r\n\r\n")) == received.npos) {
    if (!receive_more(connection, received)) return std::nullopt;
  }
  // Splitting at the line feed leaves a carriage return on each line but the last; trimming the
  // header values removes it.
  const auto lines = split(std::string_view(received).substr(0, head_size), '\n');
  const auto words = split(lines[0], ' ');
  HttpServer::Request request{std::string(words.at(0)), std::string(words.at(1))};
  for (std::string_view line : std::span(lines).subspan(1)) {
    const std::size_t colon = line.find(':');
    // Lower-case names make the lookup of content-length below work however the client spells it.
    // If a header is repeated, the last value wins.
    request.headers[to_ascii_lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
  }
  // The last read may have gone past the head, so the body starts with what follows the four bytes
  // of the blank line.
  request.body = received.substr(head_size + 4);
  const auto length = request.headers.find("content-length");
  // Without a Content-Length the body is just what arrived together with the head.
  while (length != request.headers.end() && request.body.size() < parse_u64(length->second)) {
    if (!receive_more(connection, request.body)) return std::nullopt;
  }
  return request;
}

// The caller must keep the returned object, since destroying it unregisters the callback, and
// `socket` must outlive it.
auto shut_down_on_stop(const File& socket, const std::stop_token& stop) {
  return std::stop_callback(stop, [&socket] { ::shutdown(socket.descriptor(), SHUT_RDWR); });
}

}  // namespace

HttpServer::Reply HttpServer::reply(int status, std::string_view body, std::string_view headers) {
  return {fmt::format("HTTP/1.1 {} Test\r\nContent-Length: {}\r\n{}\r\n{}", status, body.size(),
                      headers, body)};
}

HttpServer::HttpServer(std::function<Reply(const Request&)> handler)
    : handler_(std::move(handler)), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  const int listener = listener_.descriptor();
  // The address names no port, so the system picks a free one and `getsockname` reads it back.
  // Listening starts before the constructor returns, so a client can connect at once.
  if (::bind(listener, generic, size) != 0 || ::listen(listener, SOMAXCONN) != 0 ||
      ::getsockname(listener, generic, &size) != 0) {
    panic("cannot listen on the loopback interface");
  }
  port_ = ntohs(address.sin_port);

  tasks_.spawn("test-listener", [this, listener](const std::stop_token& stop) {
    const auto wake_up = shut_down_on_stop(listener_, stop);
    // Shutting the listener down makes `accept4` fail, which ends the loop.
    for (int accepted = 0; (accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      ++connections_;
      tasks_.spawn("test-server", [this, connection = File(accepted)](const std::stop_token& stop) {
        const auto wake_up = shut_down_on_stop(connection, stop);
        serve(connection);
      });
    }
  });
}

std::string HttpServer::url(std::string_view target) const {
  return fmt::format("http://127.0.0.1:{}{}", port_, target);
}

void HttpServer::serve(const File& connection) {
  while (const auto request = read_request(connection)) {
    // Recorded before the handler runs, so a client that has its answer will find its request in
    // `requests`.
    requests_.lock()->push_back(*request);
    const Reply answer = handler_(*request);
    ::send(connection.descriptor(), answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
    if (answer.close) return;
  }
}

}  // namespace dorsk::testing
