/*
 * Runs sign-in, refresh, status checks and account deletion against a local server and a keychain
 * in memory, with failures switched on at chosen moments. Most tests store a session directly, set
 * the server's answer, make one call and then look at both the error and the session that is left.
 * Tokens that differ in subject, family or signature stand for another user, another sign-in and a
 * refreshed token.
 */
#include "auth/account_management.h"
#include "auth/account_status.h"
#include "auth/password_sign_in.h"
#include "auth/tests/fixture.h"
#include "auth/token_source.h"

namespace dorsk::auth {
namespace {

using AccountTest = AccountFixture;

TEST(Identity, KeyNamesServerAndSubject) {
  // Trailing slashes in the server's address must not matter: both spellings lead to one file
  // name.
  for (const char* base : {"http://127.0.0.1:18080/v1", "http://127.0.0.1:18080/v1//"}) {
    EXPECT_EQ(library_db_file_name(account_key({base, "user-1"})), "library-4832e357ef692b3d.db");
  }
}

TEST(Identity, SubjectIsANonEmptyTextClaim) {
  const auto token = [](std::string_view claims) { return "e30." + to_base64(claims) + ".s"; };
  EXPECT_EQ(jwt_subject(token(R"({"sub":"u"})")), "u");  // With padding.
  // Refused in turn: an empty subject, a number, claims that are no object, broken JSON, a token
  // of one part, and claims that are not base64.
  for (const std::string& bad : {token(R"({"sub":""})"), token(R"({"sub":1})"), token(R"(["sub"])"),
                                 token("{"), std::string("e30"), std::string("e30.!.s")}) {
    EXPECT_EQ(jwt_subject(bad), std::nullopt) << bad;
  }
}

TEST_F(AccountTest, ReadsOlderSessionsAndRefusesDamagedOnes) {
  const std::string start = R"({"access":"a","refresh":"r","email":"e","device_name":"d",)";
  // No region or verification flag here, and an unknown field besides: the first two take their
  // defaults, the last is ignored.
  must(keychain->write("session", start + R"("expires_at":1,"extra":[]})"));
  EXPECT_EQ(stored(), (Session{{"a", "r", 1}, "e", "d", Region::Global, true}));

  // A fractional time, a repeated `email`, a region in the wrong case, and text after the closing
  // brace each spoil the whole entry.
  for (const char* end : {R"("expires_at":1.5})", R"("expires_at":1,"email":"f"})",
                          R"("expires_at":1,"region":"RU"})", R"("expires_at":1} x)"}) {
    must(keychain->write("session", start + end));
    EXPECT_EQ(error_of(account->sessions().load_session()), "Сохранённая сессия повреждена") << end;
  }
}

TEST_F(AccountTest, ASilentServerCannotHoldTheSessionLock) {
  // Cuts the fixture's limit of 30 s to 50 ms, so that the unanswered requests below end quickly.
  account = make_account(50ms);
  answer_with({});
  sign_in(token_of("ann"));
  const auto before = stored();

  EXPECT_EQ(error_of(auth_login(*account, {})), "network");
  EXPECT_EQ(error_of(register_account(*account, {}, "en")), "Ошибка запроса регистрации");
  EXPECT_EQ(error_of(auth_refresh(*account)), "Требуется вход");
  EXPECT_EQ(error_of(auth_logout(*account)),
            "Не удалось завершить сессию на сервере; повторите выход");
  // The comparison covers the tokens too: none of the four failed calls may replace or remove the
  // session.
  EXPECT_EQ(stored(), before);
}

TEST_F(AccountTest, AFailedRefreshTellsAnOutageFromARefusal) {
  using Kind = CoreError::Kind;
  sign_in(token_of("ann"));
  ManagedTokenSource source(account, must(account->current_account_access()));
  // Only the 401 asks for a new sign-in. A 200 without tokens counts as an outage, like a dropped
  // connection or a 503.
  const std::vector<std::pair<HttpServer::Reply, Kind>> cases{
      {{.close = true}, Kind::Network},
      {HttpServer::reply(503), Kind::Network},
      {HttpServer::reply(200, "{}"), Kind::Network},
      {HttpServer::reply(401), Kind::LoginRequired}};
  for (const auto& [reply, kind] : cases) {
    answer_with(reply);
    EXPECT_EQ(error_of(source.refreshed_token(token_of("ann"))).kind, kind) << reply.bytes;
    // Even after the 401 the session stays, and its old token is still handed out.
    EXPECT_EQ(must(source.current_token()), token_of("ann"));
  }
  answer_with(tokens_reply(token_of("ann", "family", "second")));
  // Subject and family are unchanged, so the source takes the new token as belonging to its own
  // sign-in.
  EXPECT_EQ(must(source.refreshed_token(token_of("ann"))), token_of("ann", "family", "second"));
}

TEST_F(AccountTest, BoundClientsNeverGetAnotherAccountsToken) {
  sign_in(token_of("ann"));
  const auto ann = account->current_account_identity();
  ManagedTokenSource source(account, must(account->current_account_access()));
  EXPECT_EQ(account->auth_for_identity(std::nullopt), std::nullopt);

  // Same subject, new family: the identity still matches, but the access that `source` was bound
  // to does not.
  sign_in(token_of("ann", "a later sign-in"));
  EXPECT_EQ(account->auth_for_identity(ann), token_of("ann", "a later sign-in"));
  EXPECT_EQ(error_of(source.current_token()).kind, CoreError::Kind::LoginRequired);

  sign_in(token_of("bob"));
  EXPECT_EQ(account->refresh_for_identity(ann, ""), std::nullopt);
  EXPECT_EQ(error_of(source.refreshed_token("")).kind, CoreError::Kind::LoginRequired);
  // The refusals for bob's session came before any request, so ann's clients cannot cause a
  // refresh of it.
  EXPECT_THAT(server.requests(), ::testing::IsEmpty());
}

TEST_F(AccountTest, AKeychainThatFailsDuringAStatusCheckKeepsTheSession) {
  sign_in(token_of("ann"));
  handler.set([&](const HttpServer::Request&) {
    // Breaks the keychain only once the request has arrived, so it is the read after the 401 that
    // fails.
    keychain->reads_fail = true;
    return HttpServer::reply(401);
  });
  EXPECT_EQ(error_of(AccountStatusCheck(*account).online()),
            "Не удалось прочитать системное хранилище учётных данных");
  keychain->reads_fail = false;
  EXPECT_TRUE(stored());
}

TEST_F(AccountTest, ALateStatusAnswerDoesNotOverwriteANewerOne) {
  sign_in(token_of("ann"));
  AccountStatusCheck check(*account);
  handler.set([&](const HttpServer::Request&) {
    // Replaces this handler before the inner check, which would otherwise land here again. The
    // inner check finishes with `true` while the outer one still waits for its `false`, which is
    // then out of date.
    answer_with(HttpServer::reply(200, R"({"email_verified":true})"));
    must(check.online());
    return HttpServer::reply(200, R"({"email_verified":false})");
  });
  EXPECT_TRUE(must(check.online()).session->email_verified);
}

TEST_F(AccountTest, DeletionRunsEveryPurgeAndReportsWhatIsLeft) {
  BrowserLogin browser(*account, system_clock(), EventBus(), {});
  answer_with(HttpServer::reply(204));
  std::vector<std::string> purged;
  const LocalDataPurge works = [&](const std::string& key) {
    purged.push_back(key);
    return true;
  };
  const LocalDataPurge fails = [](const std::string&) { return false; };
  const auto data_left = [&](const std::vector<LocalDataPurge>& purges) {
    return must(delete_account(*account, browser, "password", purges)).local_data_left;
  };

  sign_in(token_of("ann"));
  const std::string key = account_key(*account->current_account_identity());
  // This flag makes removals fail as well, so the session remains and counts as data left although
  // the purge worked.
  keychain->writes_fail = true;
  EXPECT_TRUE(data_left({works}));
  keychain->writes_fail = false;
  // Needs no new sign-in, as the failed removal kept the session. The failing purge comes first to
  // show that the next one still runs.
  EXPECT_TRUE(data_left({fails, works}));
  sign_in(token_of("ann"));
  EXPECT_FALSE(data_left({works}));
  // `works` ran once in each of the three deletions, each time with the same key.
  EXPECT_EQ(purged, std::vector(3, key));
}

}  // namespace
}  // namespace dorsk::auth
