#include "psychology/pending_drafts.h"

#include "dorsk/base/encoding.h"
#include "dorsk/testing/gated_keychain.h"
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

  Result<> seal(const DraftBody& body) { return drafts.seal(body, TRY(drafts.prepare_seal(body))); }

  /// Moves the clock on while the timer sleeps, and waits until it sleeps again.
  void pass(Duration time) {
    ASSERT_TRUE(eventually([&] { return !clock->sleeps().empty(); }));
    const std::size_t before = clock->sleeps().size();
    clock->advance(time);
    ASSERT_TRUE(eventually([&] { return clock->sleeps().size() > before; }));
  }

  Path file(const std::string& id) { return dir / (id + ".psy1"); }
  std::string text_of(const std::string& id) {
    return must(drafts.open_draft_in_scope(id)).segments.at(0).text;
  }

  testing::TempDir dir;
  std::shared_ptr<testing::MemoryKeychain> keychain = std::make_shared<testing::MemoryKeychain>();
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  testing::TempDir account_dir;  ///< Apart from the drafts, whose folder the tests look into.
  auth::Account account{
      account_dir.path(), {.api_url_global = "https://127.0.0.1/v1"}, keychain, net::HttpClient()};
  int announced = 0;
  PendingDrafts drafts{
      {dir.path(), keychain}, account, clock, EventBus([this](auto&&...) { ++announced; })};
};

TEST_F(Drafts, SealingAgainKeepsTheFirstExpiryWhichIsExact) {
  must(seal(draft("m", "first")));
  clock->advance(24h - 1ms);
  must(seal(draft("m", "second")));
  EXPECT_EQ(text_of("m"), "second");
  clock->advance(1ms);
  EXPECT_EQ(error_of(drafts.open_draft_in_scope("m")), "psychology_draft_expired");
  EXPECT_FALSE(is_file(file("m")));

  constexpr auto kLatest = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(DraftBody{.created_at_ms = kLatest - 5}.expires_at_ms(), kLatest);
}

TEST_F(Drafts, OneTimerDeletesEachDraftOnTime) {
  must(seal(draft("old")));
  clock->advance(1h);
  must(seal(draft("new")));
  drafts.start();
  pass(23h - 1ms);
  EXPECT_TRUE(is_file(file("old")));
  pass(1ms);
  EXPECT_FALSE(is_file(file("old")));
  EXPECT_TRUE(is_file(file("new")));

  keychain->reads_fail = true;
  pass(1h);
  keychain->reads_fail = false;
  pass(1h);
  EXPECT_FALSE(is_file(file("new")));
  // A longer sleep would be that much late after the machine has been suspended.
  EXPECT_LE(std::ranges::max(clock->sleeps()), 1min);
}

TEST_F(Drafts, AnExpiredDraftOfTheSameMeetingDoesNotCostTheNewOne) {
  must(seal(draft("m", "first")));
  const SealingKey key = must(drafts.prepare_seal(draft("m")));
  clock->advance(24h);
  must(drafts.seal(draft("m", "second"), key));
  clock->advance(24h - 1ms);
  EXPECT_EQ(text_of("m"), "second");
}

TEST_F(Drafts, WhatTheDiskRefusesStaysAvailableAndIsWrittenLater) {
  must(seal(draft("m", "first")));
  const std::string first = must(read_file(file("m")));
  {
    const testing::ScopedFileSizeLimit full_disk(40);
    EXPECT_FALSE(seal(draft("m", "second")));
    EXPECT_FALSE(seal(draft("discarded")));
    EXPECT_EQ(must(drafts.psychology_pending_list()).items().size(), 2U);
    EXPECT_EQ(text_of("m"), "second");
    must(drafts.remove_decided(draft("discarded")));
    drafts.start();
    pass(1min);
  }
  EXPECT_EQ(must(read_file(file("m"))), first);
  pass(1min);
  const DraftStore after_restart(dir.path());
  EXPECT_THAT(must(after_restart.ids()), ::testing::ElementsAre("m"));
  const SealingKey key = must(DraftKey(dir.path(), keychain).load_or_create());
  EXPECT_EQ(after_restart.read(key, "m").value().segments.at(0).text, "second");
}

TEST_F(Drafts, ASweepRemovesWhatACrashLeftHalfWritten) {
  must(write_file(dir / ".0123456789abcdef.tmp", "PSY1"));
  must(write_file(dir / "other.tmp", ""));
  must(drafts.sweep());
  EXPECT_THAT(must(list_folder(dir.path())), ::testing::ElementsAre(dir / "other.tmp"));
}

TEST_F(Drafts, AnEarlierDraftIsReplacedOnlyByItsOwnClientUnlessItIsDamaged) {
  must(seal(draft("m", "first")));
  DraftBody other = draft("m");
  other.binding.client_card_id = "other";
  EXPECT_EQ(error_of(drafts.prepare_seal(other)), "psychology_scope_mismatch");
  EXPECT_EQ(text_of("m"), "first");

  must(write_file(file("m"), "PSY1 and nothing that decrypts, however long it is"));
  must(seal(draft("m", "third")));
  EXPECT_EQ(text_of("m"), "third");
}

TEST_F(Drafts, ADecisionDoesNotRemoveWhatWasSealedAfterIt) {
  must(seal(draft("m", "first")));
  const DraftBody decided = must(drafts.open_draft_in_scope("m"));
  must(seal(draft("m", "second")));
  must(drafts.remove_decided(decided));
  EXPECT_EQ(text_of("m"), "second");
}

TEST_F(Drafts, TroubleWithTheKeyNeverCostsADraft) {
  must(seal(draft("m")));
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
    sealers.spawn(id, [this, body = draft(id)](const std::stop_token&) { must(seal(body)); });
  }
  sealers.join();
  EXPECT_EQ(must(drafts.psychology_pending_list()).items().size(), 4U);
}

/// Lets a second program look for the key while the first is about to store the one it has made.
struct RacingKeychain final : platform::Keychain {
  Result<std::optional<std::string>> read(const std::string& account) override {
    ++reads;
    return items.read(account);
  }
  Result<> write(const std::string& account, std::string_view secret) override {
    if (const auto hook = std::exchange(before_first_write, nullptr)) hook();
    return items.write(account, secret);
  }
  Result<> remove(const std::string& account) override { return items.remove(account); }

  testing::MemoryKeychain items;
  std::atomic<int> reads = 0;
  std::function<void()> before_first_write;
};

TEST_F(Drafts, ProgramsThatShareTheFolderMakeOneKey) {
  const auto keys = std::make_shared<RacingKeychain>();
  const DraftKey first(dir.path(), keys);
  const DraftKey second(dir.path(), keys);
  std::string seconds_key;
  Thread other;
  keys->before_first_write = [&] {
    const int before = keys->reads;
    other = Thread("second", [&](const std::stop_token&) {
      seconds_key = must(second.load_or_create()).to_base64();
    });
    ASSERT_TRUE(eventually([&] { return keys->reads > before; }));
  };
  const std::string firsts_key = must(first.load_or_create()).to_base64();
  other.join();
  EXPECT_EQ(seconds_key, firsts_key);
}

TEST_F(Drafts, WaitingForTheKeychainHoldsUpNoOneWhoNeedsNoKey) {
  const auto keys = std::make_shared<testing::GatedKeychain>();
  keys->close();
  PendingDrafts gated{{dir / "gated", keys}, account, clock, EventBus([](auto&&...) {})};
  Thread lister("lister", [&](const std::stop_token&) { must(gated.psychology_pending_list()); });
  ASSERT_TRUE(eventually([&] { return keys->waiting > 0; }));

  std::atomic<bool> swept = false;
  Thread sweeper("sweeper", [&](const std::stop_token&) {
    must(gated.sweep());  // Without drafts, it needs no key.
    swept = true;
  });
  EXPECT_TRUE(eventually([&] { return swept.load(); }));
  keys->open();
  lister.join();
  sweeper.join();
}

TEST_F(Drafts, AKeyLostDuringTheSessionDoesNotCostItsDraft) {
  const SealingKey key = must(drafts.prepare_seal(draft("m")));
  must(keychain->remove(kKeyItem));
  must(drafts.seal(draft("m"), key));
  EXPECT_EQ(text_of("m"), "words");
}

TEST_F(Drafts, ADraftWaitsUnannouncedForItsAccountUnlessThatIsDeleted) {
  const DraftBody first = draft("first");
  const DraftBody second = draft("second");
  sign_in("bob");
  EXPECT_EQ(error_of(seal(first)), "psychology_scope_mismatch");
  EXPECT_EQ(must(drafts.psychology_pending_list()).items().size(), 0U);
  must(account.sessions().delete_session());
  EXPECT_EQ(error_of(seal(second)), "psychology_scope_unknown");
  EXPECT_EQ(announced, 0);
  sign_in("ann");
  EXPECT_EQ(must(drafts.psychology_pending_list()).items().size(), 2U);

  const SealingKey key = must(drafts.prepare_seal(first));
  must(drafts.purge_account_drafts(first.binding.account_key));
  EXPECT_EQ(error_of(drafts.seal(first, key)), "psychology_scope_unknown");
  EXPECT_THAT(must(list_folder(dir.path())), ::testing::IsEmpty());
}

}  // namespace
}  // namespace dorsk::psychology
