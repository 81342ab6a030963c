/*
 * Gives account tests a real `Account` on a temporary folder, a keychain in memory and a local
 * HTTP server, with helpers that forge tokens and replies.
 */
#pragma once

#include "auth/account.h"
#include "dorsk/base/encoding.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/memory_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::auth {

using testing::error_of;
using testing::HttpServer;
using testing::must;

inline std::string token_of(std::string_view subject, std::string_view family = "family",
                            std::string_view signature = "first") {
  // Subject and family say whose sign-in it is; the signature is plain text that only tells two
  // tokens of one sign-in apart.
  const Json claims = Json::object({{"sub", subject}, {"family_id", family}});
  return fmt::format("e30.{}.{}", to_base64(claims.dump(), Base64::UrlSafe), signature);
}

inline HttpServer::Reply tokens_reply(const std::string& access) {
  const Json body = Json::object(
      {{"access", access}, {"refresh", "next"}, {"expires_at", 2}, {"email", "ann@example.com"}});
  return HttpServer::reply(200, body.dump());
}

/// An account whose keychain can fail, at a server whose every answer the test decides.
class AccountFixture : public ::testing::Test {
 protected:
  using Handler = std::function<HttpServer::Reply(const HttpServer::Request&)>;

  void answer_with(HttpServer::Reply reply) {
    // Holds for every request until the handler is set again.
    handler.set([reply](const HttpServer::Request&) { return reply; });
  }

  void sign_in(const std::string& access) {
    // Goes straight to the store, so no request reaches the server and `handler` need not be set.
    must(account->sessions().store_session({{access, "refresh", 1}, "ann@example.com", "test"}));
  }

  std::optional<Session> stored() { return must(account->sessions().load_session()); }

  std::shared_ptr<Account> make_account(Duration locked_request_limit = 30s) {
    return std::make_shared<Account>(dir.path(), Deployment{.api_url_global = server.url("/v1/")},
                                     keychain, net::HttpClient(), locked_request_limit);
  }

  // The order matters: the account is built from the folder, keychain and server address, and
  // `handler` must outlive the server that calls it.
  testing::TempDir dir;
  std::shared_ptr<testing::MemoryKeychain> keychain = std::make_shared<testing::MemoryKeychain>();
  Guarded<Handler> handler;
  HttpServer server{[this](const HttpServer::Request& request) { return handler.get()(request); }};
  std::shared_ptr<Account> account = make_account();
};

}  // namespace dorsk::auth
