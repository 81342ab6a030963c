/*
 * Checks that remembered reads answer from memory, and that the memory never outlives a change. A
 * gated keychain can hold calls back, count them or fail them, which shows whether an answer came
 * from memory or from the keychain. Two accounts on the same folder and keychain play two programs
 * that learn of each other's changes through the change file.
 */
#include "auth/password_sign_in.h"
#include "auth/tests/fixture.h"
#include "dorsk/base/thread.h"
#include "dorsk/testing/gated_keychain.h"

namespace dorsk::auth {
namespace {

constexpr const char* kUnreadable = "Не удалось прочитать системное хранилище учётных данных";

/// Accounts whose keychain may keep them waiting, as an unanswered unlock prompt does.
class SessionMemory : public ::testing::Test {
 protected:
  std::shared_ptr<Account> make_account() {
    return std::make_shared<Account>(dir.path(), Deployment{.api_url_global = server.url("/v1/")},
                                     keychain, net::HttpClient());
  }

  void sign_in(Account& to, const std::string& access) {
    must(to.sessions().store_session({{access, "refresh", 1}, "ann@example.com", "test"}));
  }

  /// Whom `of` takes to be signed in, without waiting for the keychain.
  Result<std::string> remembered(const Account& of) {
    const auto identity = TRY(of.read_account_identity(Reading::Remembered));
    return identity ? identity->subject : "nobody";
  }

  /// Answers from memory alone: the keychain fails every read meanwhile.
  std::string remembered_alone(const Account& of) {
    // A read that falls back to the keychain now gives its error text instead of a subject. The
    // flag is shared by all accounts of the test, so it is lifted again at once.
    keychain->items.reads_fail = true;
    auto subject = remembered(of);
    keychain->items.reads_fail = false;
    return subject ? *subject : subject.error();
  }

  testing::TempDir dir;
  std::shared_ptr<testing::GatedKeychain> keychain = std::make_shared<testing::GatedKeychain>();
  Guarded<HttpServer::Reply> reply{HttpServer::reply(204)};
  HttpServer server{[this](const HttpServer::Request&) { return reply.get(); }};
  std::shared_ptr<Account> account = make_account();
};

TEST_F(SessionMemory, RememberedReadsAnswerWhileTheKeychainKeepsOthersWaiting) {
  sign_in(*account, token_of("ann"));
  keychain->close();
  Thread afresh("afresh",
                [&](const std::stop_token&) { (void)account->sessions().load_session(); });
  // Waiting for the count proves that the thread is held inside the keychain; without it the
  // checks below could run before either thread got there.
  ASSERT_TRUE(testing::eventually([&] { return keychain->waiting == 1; }));
  Thread signing_out("sign-out",
                     [&](const std::stop_token&) { must(account->sessions().delete_session()); });
  ASSERT_TRUE(testing::eventually([&] { return keychain->waiting == 2; }));

  // Until the keychain has taken the removal, the session is the one it holds.
  EXPECT_EQ(must(remembered(*account)), "ann");
  EXPECT_EQ(must(account->current_region(Reading::Remembered)), Region::Global);
  EXPECT_EQ(must(account->sessions().load_session(Reading::Remembered))->tokens.access,
            token_of("ann"));

  keychain->open();
  afresh.join();
  signing_out.join();
  const int calls = keychain->calls;
  // Either thread may finish first. If the removal does, the late read carries an older generation
  // and must not put ann back into memory.
  EXPECT_EQ(must(remembered(*account)), "nobody");
  // No further call means that "nobody signed in" is itself remembered, not looked up again.
  EXPECT_EQ(keychain->calls, calls);
}

TEST_F(SessionMemory, EverySignInRefreshAndSignOutIsRemembered) {
  reply.set(tokens_reply(token_of("ann")));
  must(auth_login(*account, {"ann@example.com", "password", "test"}));
  EXPECT_EQ(remembered_alone(*account), "ann");

  reply.set(tokens_reply(token_of("ann", "family", "second")));
  EXPECT_EQ(must(account->refresh_session("")), token_of("ann", "family", "second"));
  // Both tokens name ann, so the subject could not show a stale entry; the access token is
  // compared instead.
  keychain->items.reads_fail = true;
  EXPECT_EQ(must(account->sessions().load_session(Reading::Remembered))->tokens.access,
            token_of("ann", "family", "second"));
  keychain->items.reads_fail = false;

  reply.set(HttpServer::reply(204));
  must(auth_logout(*account));
  EXPECT_EQ(remembered_alone(*account), "nobody");
}

TEST_F(SessionMemory, WhatTheKeychainRefusedOrNeverToldIsNotRemembered) {
  // A start while the keychain cannot be read leaves nothing in memory.
  keychain->items.reads_fail = true;
  const auto started = make_account();
  EXPECT_EQ(error_of(remembered(*started)), kUnreadable);
  keychain->items.reads_fail = false;
  // The failed read was not kept as an answer: the same account asks again and learns that nobody
  // is signed in.
  EXPECT_EQ(must(remembered(*started)), "nobody");

  // A write that failed may or may not have reached the keychain, so the next read asks it.
  sign_in(*account, token_of("ann"));
  const std::vector<std::function<Result<>()>> refused_writes{
      [&] {
        return account->sessions().store_session({{token_of("bob"), "r", 1}, "b", "test"});
      },
      [&] { return account->sessions().delete_session(); }};
  for (const auto& write : refused_writes) {
    keychain->items.writes_fail = true;
    EXPECT_FALSE(write());
    keychain->items.writes_fail = false;
    // Neither the old session nor the refused one may be answered from memory, so with reads
    // failing only the error is left.
    EXPECT_EQ(remembered_alone(*account), kUnreadable);
    // The refused write changed nothing in this keychain. Reading ann here also fills the memory
    // again, so the second round starts with something to forget.
    EXPECT_EQ(must(remembered(*account)), "ann");
  }
}

TEST_F(SessionMemory, AChangeByAnotherProgramIsReadAgainFromTheKeychain) {
  const auto other = make_account();
  // Makes `other` remember that nobody is signed in, so that the next answer has to come from
  // noticing the new mark.
  EXPECT_EQ(must(remembered(*other)), "nobody");
  sign_in(*account, token_of("ann"));
  EXPECT_EQ(must(remembered(*other)), "ann");
  // That one read was enough: entry and new mark are both in memory now.
  EXPECT_EQ(remembered_alone(*other), "ann");

  must(account->sessions().delete_session());
  EXPECT_EQ(must(remembered(*other)), "nobody");
  sign_in(*other, token_of("bob"));
  // The same in the other direction, with `account` still remembering its own removal.
  EXPECT_EQ(must(remembered(*account)), "bob");
  // The writer remembers the mark it wrote, so its own change does not send it back to the
  // keychain.
  EXPECT_EQ(remembered_alone(*other), "bob");
}

}  // namespace
}  // namespace dorsk::auth
