#include "psychology/pending_drafts.h"

#include "dorsk/base/encoding.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/memory_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::psychology {
namespace {

using testing::error_of;
using testing::eventually;
using testing::must;

constexpr const char* kKeyItem = "psychology-draft-aead";

class Drafts : public ::testing::Test {
 protected:
  Drafts() { sign_in("ann"); }

  void sign_in(std::string_view subject) {
    const std::string claims = Json::object({{"sub", subject}}).dump();
    must(account.sessions().store_session({{"e30." + to_base64(claims, Base64::UrlSafe)}}));
  }

  DraftBody draft(const std::string& id, const std::string& text = "words") {
    return {.binding = {must(current_draft_scope(account)), "client", "ru", "company", 1},
            .draft_id = id,
            .meeting_id = id,
            .segments = {{.source = "mic", .text = text}}};
  }

  Path file(const std::string& id) { return dir / (id + ".psy1"); }
  std::string text_of(const std::string& id) {
    return must(drafts.open_draft_in_scope(id)).segments.at(0).text;
  }

  testing::TempDir dir;
  std::shared_ptr<testing::MemoryKeychain> keychain = std::make_shared<testing::MemoryKeychain>();
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  auth::Account account{
      dir.path(), {.api_url_global = "https://127.0.0.1/v1"}, keychain, net::HttpClient()};
  PendingDrafts drafts{{dir.path(), keychain}, account, clock, EventBus()};
};

TEST_F(Drafts, SealingAgainKeepsTheFirstExpiryWhichIsExact) {
  must(drafts.seal(draft("m", "first")));
  clock->advance(24h - 1ms);
  must(drafts.seal(draft("m", "second")));
  EXPECT_EQ(text_of("m"), "second");
  clock->advance(1ms);
  EXPECT_EQ(error_of(drafts.open_draft_in_scope("m")), "psychology_draft_expired");
  EXPECT_FALSE(is_file(file("m")));

  constexpr auto kLatest = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(DraftBody{.created_at_ms = kLatest - 5}.expires_at_ms(), kLatest);
}

TEST_F(Drafts, OneTimerDeletesEachDraftOnTime) {
  must(drafts.seal(draft("old")));
  clock->advance(1h);
  const auto sleeps_for = [&](Duration wait) {
    return eventually([&] { return std::ranges::count(clock->sleeps(), wait) > 0; });
  };
  must(drafts.seal(draft("new")));
  drafts.start();
  ASSERT_TRUE(sleeps_for(23h));
  clock->advance(23h);
  ASSERT_TRUE(sleeps_for(1h));
  EXPECT_FALSE(is_file(file("old")));
  EXPECT_TRUE(is_file(file("new")));
}

TEST_F(Drafts, AnEarlierDraftIsReplacedOnlyWholeAndOnlyByItsOwnClient) {
  must(drafts.seal(draft("m", "first")));
  DraftBody other = draft("m");
  other.binding.client_card_id = "other";
  EXPECT_EQ(error_of(drafts.seal(other)), "psychology_scope_mismatch");
  {
    const testing::ScopedFileSizeLimit full_disk(40);
    EXPECT_FALSE(drafts.seal(draft("m", "second")));
  }
  EXPECT_EQ(text_of("m"), "first");

  must(write_file(file("m"), "PSY1 and nothing that decrypts, however long it is"));
  must(drafts.seal(draft("m", "third")));
  EXPECT_EQ(text_of("m"), "third");
}

TEST_F(Drafts, ADecisionDoesNotRemoveWhatWasSealedAfterIt) {
  must(drafts.seal(draft("m", "first")));
  const DraftBody decided = must(drafts.open_draft_in_scope("m"));
  must(drafts.seal(draft("m", "second")));
  must(drafts.remove_decided(decided));
  EXPECT_EQ(text_of("m"), "second");
}

TEST_F(Drafts, TroubleWithTheKeyNeverCostsADraft) {
  must(drafts.seal(draft("m")));
  const std::string key = *must(keychain->read(kKeyItem));

  keychain->reads_fail = true;
  EXPECT_THAT(error_of(drafts.psychology_pending_list()),
              ::testing::StartsWith("psychology_key_load: "));
  keychain->reads_fail = false;
  for (const std::string& corrupt :
       {key.substr(0, 43), to_base64(std::string(31, 'k')), to_base64(std::string(33, 'k'))}) {
    must(keychain->write(kKeyItem, corrupt));
    EXPECT_EQ(error_of(drafts.psychology_pending_list()), "psychology_key_corrupt");
  }
  must(keychain->write(kKeyItem, key + "\n"));
  EXPECT_EQ(text_of("m"), "words");
}

TEST_F(Drafts, CallersThatFindNoKeyEndUpWithTheSameOne) {
  TaskGroup sealers;
  for (const char* id : {"a", "b", "c", "d"}) {
    sealers.spawn(id,
                  [this, body = draft(id)](const std::stop_token&) { must(drafts.seal(body)); });
  }
  sealers.join();
  EXPECT_EQ(must(drafts.psychology_pending_list()).items().size(), 4U);
}

TEST_F(Drafts, NothingIsSealedOnceItsAccountHasGone) {
  const DraftBody anns = draft("m");
  sign_in("bob");
  EXPECT_EQ(error_of(drafts.seal(anns)), "psychology_scope_mismatch");
  must(account.sessions().delete_session());
  EXPECT_EQ(error_of(drafts.seal(anns)), "psychology_scope_unknown");
  EXPECT_FALSE(is_file(file("m")));
}

}  // namespace
}  // namespace dorsk::psychology
