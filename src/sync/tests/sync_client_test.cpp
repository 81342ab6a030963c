#include "sync/sync_client.h"

#include "auth/tests/fixture.h"

namespace dorsk::sync {
namespace {

using testing::HttpServer;
using testing::must;

class SyncClientTest : public auth::AccountFixture {
 protected:
  void SetUp() override { sign_in(auth::token_of("ann")); }

  template <class T>
  static std::string failure_of(const SyncResult<T>& result) {
    if (result) return "none";
    if (result.error().kind == SyncError::Kind::Failed) return result.error().detail;
    return result.error().kind == SyncError::Kind::Auth ? "auth" : "offline";
  }

  SyncClient client{*account, {server.url("/v1"), "ann"}};
};

TEST_F(SyncClientTest, SendsTheNoteWithSortedKeysUnderAnInertPath) {
  answer_with(HttpServer::reply(201, R"({"revision":7,"merged":true})"));
  library::NoteRecord note{{.id = "../ü ~\n-_", .title = "T", .audio_gaps = 3},
                           {{.end_ms = 5, .source = "mic", .text = "hi"}}};
  const PushOutcome outcome = must(client.push_note(note));
  EXPECT_EQ(outcome.revision, 7);
  EXPECT_TRUE(outcome.merged);

  const HttpServer::Request sent = server.requests().at(0);
  EXPECT_EQ(sent.target, "/v1/conversations/%2E%2E%2F%C3%BC%20%7E%0A-_");
  EXPECT_EQ(sent.body,
            R"({"duration_ms":0,"engine":null,"language":null,"segments":[{"end_ms":5,"idx":0,)"
            R"("source":"mic","speaker":null,"start_ms":0,"text":"hi"}],"started_at_ms":0,)"
            R"("summary":null,"title":"T"})");
}

TEST_F(SyncClientTest, ClassifiesAnswersToAPush) {
  const std::tuple<int, const char*, const char*> cases[] = {
      {200, R"({"revision":"7"})", "put: status 200 "},
      {409, R"({"error":{"type":"conflict"}})", "put: status 409 conflict"},
      {403, "", "put: status 403 "},
      {403, R"({"error":{"type":"write_forbidden"}})", "none"},
      {403, R"({"error":{"type":"email_not_verified"}})", "auth"},
      {401, "", "auth"},
      {413, "", "none"},
      {429, "", "offline"},
      {599, "", "offline"},
  };
  for (const auto& [status, body, expected] : cases) {
    sign_in(auth::token_of("ann"));
    answer_with(HttpServer::reply(status, body));
    EXPECT_EQ(failure_of(client.push_note({})), expected) << status << body;
  }
}

TEST_F(SyncClientTest, ReadsOnlyWholeNotes) {
  const std::string unreadable = "get: unreadable server answer";
  const std::pair<const char*, std::string> cases[] = {
      {R"("revision":1,"segments":[],"unknown":0)", "none"},
      {R"("revision":"old","revision":1,"segments":[])", "none"},
      {R"("revision":1)", unreadable},
      {R"("revision":1.0,"segments":[])", unreadable},
      {R"("revision":1,"segments":[{"idx":0}])", unreadable},
      {R"("revision":1,"segments":[],"summaryFields":{"a":1})", unreadable},
  };
  for (const auto& [members, expected] : cases) {
    answer_with(HttpServer::reply(
        200, fmt::format(R"({{"title":"","started_at_ms":0,"duration_ms":0,{}}})", members)));
    EXPECT_EQ(failure_of(client.fetch_remote_note("n")), expected) << members;
  }
}

TEST_F(SyncClientTest, SendsNothingAsAnotherAccount) {
  sign_in(auth::token_of("bob"));
  EXPECT_EQ(failure_of(client.push_note({})), "auth");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace dorsk::sync
