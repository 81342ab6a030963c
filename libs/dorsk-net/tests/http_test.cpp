/*
 * Runs the HTTP client and the proxy parser against local servers whose handler lambdas script
 * each reply. A handler answers either through reply, with a status, body and extra headers, or
 * with a raw Reply that can be cut short or stay empty. The tests unwrap a success with must and a
 * failure with error_of, then compare what the client returned with the requests and connections
 * the server recorded.
 */
#include "dorsk/net/http.h"

#include "dorsk/testing/http_server.h"
#include "dorsk/testing/testing.h"

namespace dorsk::net {
namespace {

using testing::error_of;
using testing::HttpServer;
using testing::must;
using Kind = HttpError::Kind;

TEST(Http, SendsABodyInPiecesAndKeepsTheConnection) {
  HttpServer server(
      [](const auto& request) { return HttpServer::reply(418, request.body, "X-Tea: green\r\n"); });
  const HttpClient client;
  const std::string large(3'000'000, 'x');
  // The body has three pieces, and the middle one is borrowed, so large has to outlive the
  // request.
  HttpRequest request{.method = "PUT", .url = server.url("/pot"), .body = std::string("<")};
  request.body.borrow(large);
  request.body.append(">");

  // Sending the same request twice shows that its body can be replayed, and that a response read
  // to its end frees the connection for the next.
  for (int i = 0; i < 2; ++i) {
    HttpResponse response = must(client.send(request));
    EXPECT_EQ(response.status(), 418);
    EXPECT_EQ(response.header("x-tea"), "green");
    EXPECT_TRUE(must(response.read_all()) == "<" + large + ">");
  }
  EXPECT_EQ(server.connections(), 1);
  // The echoed body has 3,000,002 bytes, far over the limit of 100.
  EXPECT_EQ(error_of(must(client.send(request)).read_all(100)).kind, Kind::TooLarge);
}

TEST(Http, CredentialsAndBodiesStayWithTheirOrigin) {
  HttpServer other([](const auto&) { return HttpServer::reply(200); });
  HttpServer origin([&](const auto& request) {
    // The chain is /first to /second on the same server, then /third on the other one, so both
    // kinds of redirect are covered.
    const std::string location = request.target == "/first" ? "/second" : other.url("/third");
    return HttpServer::reply(307, "", "Location: " + location + "\r\n");
  });
  HttpRequest request{.url = origin.url("/first"),
                      .headers = {{"X-Api-Key", "k"}, {"Range", "bytes=1-"}}};

  EXPECT_EQ(must(HttpClient().send(request)).url(), other.url("/third"));
  EXPECT_TRUE(origin.requests()[1].headers.contains("x-api-key"));
  // The key followed the redirect within its origin but is dropped at the new one, while Range,
  // which is no credential, goes along.
  EXPECT_FALSE(other.requests()[0].headers.contains("x-api-key"));
  EXPECT_TRUE(other.requests()[0].headers.contains("range"));

  request.method = "POST";
  request.body = std::string("password");
  // A 307 keeps the method and body, so following it would hand the password to the other server;
  // the send fails instead.
  EXPECT_FALSE(HttpClient().send(request));
  // With no redirects allowed, the 307 itself is the response and not an error.
  request.max_redirects = 0;
  EXPECT_EQ(must(HttpClient().send(request)).status(), 307);
  // The single request is the one from the first send; neither POST arrived.
  EXPECT_EQ(other.requests().size(), 1);
}

TEST(Http, RefusesBadRequestsWithoutRepeatingTheirSecrets) {
  // The word to be kept out of the message sits in a header value with a line break, in the path
  // of a foreign scheme and in a query after a malformed host.
  for (const HttpRequest& request :
       {HttpRequest{.url = "http://localhost:1", .headers = {{"Authorization", "secret\r\nX: y"}}},
        HttpRequest{.url = "file:///etc/secret"}, HttpRequest{.url = "http://a b/?key=secret"}}) {
    const HttpError error = error_of(HttpClient().send(request));
    EXPECT_EQ(error.kind, Kind::Invalid);
    EXPECT_THAT(error.message, ::testing::Not(::testing::HasSubstr("secret")));
  }
}

TEST(Http, ACutBodyIsDeliveredAndThenReported) {
  HttpServer server([](const auto&) {
    return HttpServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf", true};
  });
  HttpResponse response = must(HttpClient().send({.url = server.url()}));
  // Nine bytes are promised and four come; they are handed over before the next read reports the
  // cut.
  EXPECT_EQ(must(response.read()), "half");
  EXPECT_EQ(error_of(response.read()).kind, Kind::Truncated);
}

TEST(Http, ABodyStaysWithinItsLimit) {
  // A declared length over the limit is refused before reading; without one, the excess shows only
  // while the body is read.
  const struct {
    std::string head;
    std::size_t length;
    std::string outcome;
  } cases[] = {
      {"Content-Length: 10\r\n", 10, "0123456789"},
      {"", 10, "0123456789"},
      {"Content-Length: 11\r\n", 11, "refused: the response is larger than 10 bytes"},
      {"", 100'000, "cut: the response is larger than 10 bytes"},
  };
  for (const auto& [head, length, outcome] : cases) {
    // The length must be at least 10, or the unsigned subtraction wraps; 11 gives the ten digits
    // and one x.
    const std::string body = std::string("0123456789").append(length - 10, 'x');
    HttpServer server([&](const auto&) {
      return HttpServer::Reply{"HTTP/1.1 200 OK\r\n" + head + "\r\n" + body, true};
    });
    HttpResponse response = must(HttpClient().send({.url = server.url()}));
    const auto read_within_limit = [&]() -> std::string {
      if (const auto limited = response.limit_body(10); !limited) {
        return "refused: " + limited.error().message;
      }
      std::string seen;
      for (;;) {
        const auto bytes = response.read();
        // An error that comes after more than ten bytes were delivered gets another prefix, which
        // matches no expected outcome.
        if (!bytes) return (seen.size() <= 10 ? "cut: " : "cut late: ") + bytes.error().message;
        if (bytes->empty()) return seen;
        seen += *bytes;
      }
    };
    EXPECT_EQ(read_within_limit(), outcome);
  }
}

TEST(Http, ASilentServerHoldsNobody) {
  std::stop_source stop;
  HttpServer server([&](const auto& request) {
    // The stop is requested from the handler, so it comes while the client is already waiting for
    // an answer.
    if (request.target == "/stop") stop.request_stop();
    return HttpServer::Reply{};
  });
  const HttpClient client;
  EXPECT_EQ(error_of(client.send({.url = server.url(), .timeout = 20ms})).kind, Kind::Timeout);
  EXPECT_EQ(error_of(client.send({.url = server.url(), .stall_timeout = 20ms})).kind,
            Kind::Timeout);
  EXPECT_EQ(error_of(client.send({.url = server.url("/stop"), .stop = stop.get_token()})).kind,
            Kind::Stopped);
}

TEST(Proxy, CarriesTheRequestWithItsCredentials) {
  HttpServer server([](const auto&) { return HttpServer::reply(200); });
  const Proxy proxy = must(Proxy::parse("ann:p%40ss@" + server.url().substr(7)));
  // Names under .invalid never resolve, so success means that the proxy was asked, with the full
  // URL as target.
  must(HttpClient().send({.url = "http://example.invalid/file", .proxy = proxy}));
  EXPECT_EQ(server.requests()[0].target, "http://example.invalid/file");
  EXPECT_EQ(server.requests()[0].headers["proxy-authorization"], "Basic YW5uOnBAc3M=");
}

TEST(Proxy, ReadsAddresses) {
  EXPECT_EQ(must(Proxy::parse("gate//")), Proxy{"http://gate:80"});
  // The last @ ends the credentials and the first colon ends the user, which leaves "b@c" as the
  // password.
  EXPECT_EQ(must(Proxy::parse("socks://a:b@c@[::1]")), (Proxy{"socks5h://[::1]:1080", "a", "b@c"}));
  for (const char* text : {"", "ftp://gate", "gate:port", "gate/path", "ann@"}) {
    EXPECT_FALSE(Proxy::parse(text)) << text;
  }
  EXPECT_EQ(without_proxy_password(" socks5://ann:p@:ss@gate:1/"), " socks5://ann@gate:1/");
  // Without an @ the colon introduces a port, so nothing is removed.
  EXPECT_EQ(without_proxy_password("gate:8080"), "gate:8080");
}

}  // namespace
}  // namespace dorsk::net
