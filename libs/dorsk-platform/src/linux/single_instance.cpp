/*
 * Lets one process per user and name claim a socket address, and lets a later start hand its
 * message to that process. claim first tries to bind; when that fails it connects to the same
 * address and writes the message. listen accepts such connections on a thread and passes on each
 * message once it is read to its end. Both ends check that the other runs under the same user id.
 */
#include "dorsk/platform/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"

namespace dorsk::platform {
namespace {

/// An abstract address leaves no file behind when its process dies, but anybody may use it: hence
/// the checks of the peer.
sockaddr_un address_of(std::string_view name) {
  sockaddr_un address{.sun_family = AF_UNIX};
  const std::string text = fmt::format("tallowick-{}-{}", ::getuid(), to_hex(sha256(name)));
  // Byte 0 of sun_path stays zero, which makes the address abstract. The zeros after the text
  // belong to the name too, so bind and connect must pass the same size.
  text.copy(&address.sun_path[1], text.size());
  return address;
}

File new_socket() { return File(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

bool is_own_user(const File& connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection.descriptor(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
}

// Shutting the socket down wakes a thread that blocks in accept or read. The callback refers to
// the File, so the File must outlive it.
auto shut_down_on_stop(const File& socket, const std::stop_token& stop) {
  return std::stop_callback(stop, [&socket] { ::shutdown(socket.descriptor(), SHUT_RDWR); });
}

}  // namespace

std::optional<SingleInstance> SingleInstance::claim(std::string_view name,
                                                    std::string_view message) {
  const sockaddr_un own = address_of(name);
  const auto* address = reinterpret_cast<const sockaddr*>(&own);
  File listener = new_socket();
  if (::bind(listener.descriptor(), address, sizeof own) == 0 &&
      ::listen(listener.descriptor(), SOMAXCONN) == 0) {
    return SingleInstance(std::move(listener));
  }
  const File holder = new_socket();
  if (::connect(holder.descriptor(), address, sizeof own) == 0 && is_own_user(holder) &&
      holder.write_all(message)) {
    return std::nullopt;
  }
  return SingleInstance(File());  // The holder is a stranger or on its way out: run regardless.
}

// The thread keeps this pointer, so the object must stay in place while the thread runs.
Thread SingleInstance::listen(std::function<void(std::string)> on_message) const {
  return {"second-start", [this, on_message = std::move(on_message)](const std::stop_token& stop) {
            const auto wake_up = shut_down_on_stop(socket_, stop);
            for (;;) {
              const File peer(TEMP_FAILURE_RETRY(
                  ::accept4(socket_.descriptor(), nullptr, nullptr, SOCK_CLOEXEC)));
              if (peer.descriptor() < 0) return;
              if (!is_own_user(peer)) continue;
              const auto hang_up = shut_down_on_stop(peer, stop);
              if (auto message = peer.read_to_end()) on_message(std::move(*message));
            }
          }};
}

}  // namespace dorsk::platform
