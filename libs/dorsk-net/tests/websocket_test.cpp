/*
 * Tests the WebSocket client against a server that completes the handshake and then sends nothing
 * more. The fixture turns the server's address into a WebSocket one and connects to it with a
 * short interval, so that a lost peer is noticed quickly.
 */
#include "dorsk/net/websocket.h"

#include <openssl/sha.h>

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/testing.h"

namespace dorsk::net {
namespace {

using namespace dorsk::testing;

// The client accepts the upgrade only with the proof that the protocol prescribes: its key joined
// to a fixed GUID, hashed with SHA-1 and encoded as base64.
HttpServer::Reply accept_and_fall_silent(const HttpServer::Request& request) {
  const std::string proof =
      request.headers.at("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string digest(SHA_DIGEST_LENGTH, '\0');
  SHA1(reinterpret_cast<const unsigned char*>(proof.data()), proof.size(),
       reinterpret_cast<unsigned char*>(digest.data()));
  return {
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      to_base64(digest) + "\r\n\r\n"};
}

struct WebSocketTest : ::testing::Test {
  HttpServer server{accept_and_fall_silent};

  Result<std::unique_ptr<WebSocket>> connect(const Headers& headers = {}) const {
    const Url url = must(parse_websocket_url(replace_all(server.url(), "http", "ws")));
    return WebSocketClient({}, 100ms).connect(url, headers, system_clock()->now() + 60s, {});
  }
};

TEST_F(WebSocketTest, APeerThatAnswersNoPingIsLostEvenWhileItTakesWhatIsSent) {
  const auto socket = must(connect());
  std::stop_source at_once;
  // With the stop already requested, receive serves as a poll and the loop goes on sending.
  at_once.request_stop();
  Result<std::optional<WebSocketMessage>> received;
  // Sending in every round shows that outgoing traffic does not count as a sign of life.
  EXPECT_TRUE(eventually([&] {
    socket->send({WebSocketMessage::Kind::Binary, "audio"});
    return !(received = socket->receive(at_once.get_token()));
  }));
  EXPECT_THAT(error_of(received), ::testing::HasSubstr("timeout"));
}

TEST_F(WebSocketTest, AnOversizedHeaderIsAnOrdinaryFailure) {
  EXPECT_EQ(error_of(connect({{"Key", std::string(70'000, 'k')}})),
            "the value of header Key is too long");
}

}  // namespace
}  // namespace dorsk::net
