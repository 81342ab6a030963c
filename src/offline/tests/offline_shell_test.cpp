/*
 * Runs the notes, recordings, transcript and offline shell together on a temporary data folder,
 * with a clock that the test moves, a keychain in memory and an engine that follows a script. The
 * fixture starts one live recording for Ann. Tests then feed it live finals, late finals and
 * spooled chunks, end and save the session, and run passes of the offline shell. They check the
 * stored notes, the folders left in the spool and the events sent to the front end.
 */
#include "offline/offline_shell.h"

#include "dorsk/base/encoding.h"
#include "dorsk/library/sync_state.h"
#include "dorsk/pipeline/spool.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/memory_keychain.h"
#include "dorsk/testing/scripted_engine.h"
#include "dorsk/testing/testing.h"
#include "offline/recording_link.h"

namespace dorsk::offline {
namespace {

using namespace dorsk::testing;
using pipeline::RecordingManifest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Kind = CoreError::Kind;

const auth::AccountIdentity kAnn{"https://api.test/v1", "ann"};

std::string stored_session(std::string_view subject) {
  // The subject is what tells one account's session from another's; the claims go into the middle
  // part of the access token.
  const Json claims = Json::object({{"sub", subject}, {"family_id", "f"}});
  return Json::object({{"access", "e30." + to_base64(claims.dump(), Base64::UrlSafe) + ".s"},
                       {"refresh", "r"},
                       {"expires_at", 1'900'000'000},
                       {"email", "a@b"},
                       {"device_name", "test"},
                       {"region", "global"}})
      .dump();
}

// A fresh data folder, account and open recording for each test. The session is still running when
// the test body starts.
class Offline : public ::testing::Test {
 protected:
  Offline() {
    // The stored session has to name Ann before her library is opened and her recording begun.
    must(keychain->write("session", stored_session("ann")));
    must(shell.switch_library(kAnn));
    manifest = recordings.begin_live_recording(account_key(kAnn));
    dir = root / manifest.recording_id;
    generation = transcript.begin(manifest.recording_id, false);
    must(pipeline::AudioSink::open_spool(root, manifest));
  }

  /// The engine calls a chunk by its length.
  static void spool(const Path& root, const RecordingManifest& manifest, Duration start,
                    std::size_t millis) {
    // 16 samples for each millisecond: 100 ms is 1600 samples, and the scripted engine answers
    // "100 ms".
    must(must(pipeline::AudioSink::open_spool(root, manifest))
             .write_chunk(SourceKind::Mic, {Samples(millis * 16, 0.1F), start}, millis));
  }
  void spool(Duration start, std::size_t millis) { spool(root, manifest, start, millis); }
  void hear_live(Duration start, std::string text = "live") {
    transcript.append_final_segment(generation,
                                    {.text = std::move(text), .start = start, .is_final = true});
  }
  /// As a pipeline that outlasts its session's stop.
  void hear_late(std::string text, Duration start) {
    // Goes through the callbacks that RecordingNotes registered, not straight into the transcript.
    transcript.deliver_late(generation,
                            {.text = std::move(text), .start = start, .is_final = true});
  }
  /// As a session whose stop gives up waiting for its pipelines.
  void stop_late() {
    // The generation is declared late before it is advanced, so that its finals are still accepted
    // afterwards. The transcript keeps its segments until the next begin.
    transcript.begin_late(generation);
    transcript.advance_generation();
  }
  /// A session of two sentences, stopped and saved.
  void save_stopped_session() {
    // The free place at 2 s is for a late "second", whose position in the note then shows that it
    // was sorted in by time.
    hear_live(1s, "first");
    hear_live(3s, "third");
    stop_late();
    end_session();
    save();
  }
  void end_session() {
    // From here the recording is no longer open; it waits for its note or for the end of the hold
    // period.
    recordings.close_live_recording(manifest.recording_id);
    recordings.mark_recording_finished(manifest.recording_id);
  }
  // The id is the same each time, so a second save writes the same note again.
  void save() { must(notes.save_live_note("note", {}, 0)); }

  /// What the front end hears of it.
  std::vector<std::string> pass(const std::stop_token& stop = {}) {
    offline.run_pass(stop);
    // Empties the list, so a pass does not show the events of the one before. Events sent ahead of
    // a pass and not taken by the test do show up in it.
    return std::exchange(emitted, {});
  }

  std::optional<library::NoteRecord> note(const std::string& id = "note") {
    // Reads whichever library the shell has open now.
    return must(shell.library().lock()->load_meeting(id));
  }
  std::vector<std::string> texts(const std::string& id = "note") {
    std::vector<std::string> texts;
    // Throws when the note does not exist, which fails the test.
    const library::NoteRecord record = note(id).value();
    for (const auto& segment : record.segments) texts.push_back(segment.text);
    return texts;
  }
  std::string offline_id() const { return "offline-" + manifest.recording_id; }

  // Members use those declared above them, and destruction runs in reverse: notes gives back its
  // callbacks while the transcript still exists.
  TempDir data;
  Path root = data / "audio-buffer";
  std::vector<std::string> emitted;
  EventBus events{[this](std::string_view name, const Json& payload) {
    // An error is kept as its bare text, a network event as "online 0", and a segment as "late
    // restored=false".
    if (name == "live://error") return emitted.push_back(std::string(*payload.as_string()));
    emitted.push_back(
        name == "live://network"
            ? fmt::format("{} {}", *payload["state"].as_string(), payload["pending"].dump())
            : fmt::format("{} restored={}", *payload["text"].as_string(),
                          payload["restored"].dump()));
  }};
  // Shared by the recordings and the offline shell, so one advance moves hold periods and expiry
  // together.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<auth::Account> account = std::make_shared<auth::Account>(
      data.path(), Deployment{.api_url_global = kAnn.base_url}, keychain, net::HttpClient());
  notes::SyncShell shell{data.path(), account};
  session::LiveTranscript transcript;
  session::Recordings recordings{root, clock};
  RecordingNotes notes{shell, transcript, recordings, events};
  std::shared_ptr<EngineScript> engine = std::make_shared<EngineScript>();
  // Each engine that the shell asks for is new but reads the one shared script, so a test can
  // steer it between passes.
  OfflineShell offline{{*account, shell, recordings, notes,
                        [this](auto&&...) { return std::make_unique<ScriptedEngine>(engine); },
                        clock, events}};
  RecordingManifest manifest;
  Path dir;
  session::LiveTranscript::Generation generation;
};

TEST_F(Offline, WhatIsDecodedAfterTheStopReachesTheTranscriptAndTheNote) {
  hear_live(1s);
  stop_late();
  end_session();
  save();
  hear_late("late", 2s);
  // The final reaches a note that was already saved, without another save.
  EXPECT_THAT(texts(), ElementsAre("live", "late"));
  EXPECT_THAT(std::exchange(emitted, {}), ElementsAre("late restored=false"));
  EXPECT_EQ(must(transcript.snapshot()).segments.size(), 2U);

  // The next session's transcript is its own, but the note still takes the rest.
  transcript.begin(std::nullopt, false);
  // The transcript has moved on, so this final goes only to the note and the front end hears
  // nothing.
  hear_late("later", 3s);
  EXPECT_THAT(texts(), ElementsAre("live", "late", "later"));
  EXPECT_TRUE(must(transcript.snapshot()).segments.empty());
  EXPECT_THAT(emitted, IsEmpty());
}

TEST_F(Offline, ALateFinalJoinsTheNoteAsItIsStoredNow) {
  save_stopped_session();
  {
    // Edited on another device, once the note had been pushed.
    const auto store = shell.library().lock();
    // With its push accepted, the note has no unsent change left when the remote edit arrives.
    for (const auto& sent : must(library::dirty_notes(*store, 10))) {
      must(library::record_push_accepted(*store, sent, 1, false));
    }
    library::NoteRecord edited = must(store->load_meeting("note")).value();
    edited.meeting.title = "Budget review";
    // Index 1 is "third" here, because the late "second" has not come yet.
    edited.segments.at(1).text = "third, corrected";
    ASSERT_TRUE(must(library::apply_remote_note(*store, edited, 2)));
    must(store->set_summary("note", "Budget agreed.", std::nullopt));
  }
  // Merging into the stored note must keep the title, summary and corrected text; writing the
  // session's own copy over it would lose all three.
  hear_late("second", 2s);
  EXPECT_EQ(note()->meeting.title, "Budget review");
  EXPECT_EQ(note()->meeting.summary, "Budget agreed.");
  EXPECT_THAT(texts(), ElementsAre("first", "second", "third, corrected"));
}

TEST_F(Offline, ALateFinalLeavesADeletedNoteDeleted) {
  save_stopped_session();
  must(shell.library().lock()->delete_meeting("note"));
  hear_late("second", 2s);
  EXPECT_THAT(must(shell.library().lock()->list_notes()), IsEmpty());
  // The transcript is still this session's, so the segment is shown although no note takes it.
  EXPECT_THAT(emitted, ElementsAre("second restored=false"));
}

TEST_F(Offline, ALateFinalReachesItsOwnSessionsNoteWhateverWasSavedSince) {
  save_stopped_session();
  // Replaces the transcript, so from here a late final of the first session can only go to its
  // note.
  const auto next = transcript.begin(std::nullopt, false);
  transcript.append_final_segment(next, {.text = "next", .start = 1s, .is_final = true});
  must(notes.save_live_note("next", {}, 0));
  hear_late("second", 2s);
  // The last saved note is "next", yet the final follows its own session.
  EXPECT_THAT(texts(), ElementsAre("first", "second", "third"));
  EXPECT_THAT(texts("next"), ElementsAre("next"));
  EXPECT_THAT(emitted, IsEmpty());
}

TEST_F(Offline, LastWordsWithNowhereToGoAreToldMissingOnce) {
  hear_live(1s, "first");
  stop_late();
  end_session();
  // The session was never saved and its transcript is now gone, so neither place is left.
  transcript.begin(std::nullopt, false);
  hear_late("second", 2s);
  hear_late("third", 3s);
  // Two finals are lost, but told_of_loss lets only the first be reported.
  EXPECT_THAT(emitted, ElementsAre("the last words of a stopped session came after its transcript "
                                   "was replaced and before its note was saved, and are missing"));
}

/// How the late work of a stopped session ends.
struct LateEnding {
  const char* name;
  session::LiveTranscript::LateEnd how;
  // No value means that nothing is saved; an empty string saves a note without a usable title.
  std::optional<std::string> title;  ///< Of the note saved from the session, if one was.
  // The exact messages expected over the whole test.
  std::vector<std::string> told;

  // GoogleTest finds this by argument lookup and prints the name in place of the raw bytes.
  friend void PrintTo(const LateEnding& ending, std::ostream* out) { *out << ending.name; }
};

class LateWorkEnds : public Offline, public ::testing::WithParamInterface<LateEnding> {};

TEST_P(LateWorkEnds, TellsWhatIsMissingOnceAndTakesNothingAfter) {
  hear_live(1s, "first");
  stop_late();
  end_session();
  // Saved before the end, so that the notice can name the note.
  if (GetParam().title) must(notes.save_live_note("note", {.title = GetParam().title}, 0));
  transcript.end_late(generation, GetParam().how);
  // Arrives after the end, so it must reach neither transcript nor note, as the counts below
  // check.
  hear_late("second", 2s);
  // Ending the same session twice must not repeat the notice.
  transcript.end_late(generation, GetParam().how);
  EXPECT_THAT(emitted, ::testing::ElementsAreArray(GetParam().told));
  EXPECT_EQ(must(transcript.snapshot()).segments.size(), 1U);
  if (GetParam().title) {
    EXPECT_THAT(texts(), ElementsAre("first"));
  }
}

// Done expects no message. The Quit case has an empty title, so its message names the note by its
// id, while the unsaved case speaks of "the stopped session".
INSTANTIATE_TEST_SUITE_P(
    , LateWorkEnds,
    ::testing::Values(
        LateEnding{"Done", session::LiveTranscript::LateEnd::Done, "Call", {}},
        LateEnding{"OutOfTime",
                   session::LiveTranscript::LateEnd::OutOfTime,
                   "Call",
                   {"the last words of \"Call\" could not be transcribed within 20 minutes of "
                    "the stop and are missing"}},
        LateEnding{"OutOfTimeUnsaved",
                   session::LiveTranscript::LateEnd::OutOfTime,
                   std::nullopt,
                   {"the last words of the stopped session could not be transcribed within 20 "
                    "minutes of the stop and are missing"}},
        LateEnding{"Quit",
                   session::LiveTranscript::LateEnd::Quit,
                   "",
                   {"the program ended before the last words of \"note\" were transcribed, and "
                    "they are missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

/// How the account changes between a session's stop and its late final.
struct AccountChange {
  const char* name;
  // The owner of live notes changes to Bob before the late final comes.
  bool next_session_is_bobs;
  // The shell's open library changes to Bob's.
  bool bobs_library_opens;

  friend void PrintTo(const AccountChange& change, std::ostream* out) { *out << change.name; }
};

class LateFinalAfterAccountChange : public Offline,
                                    public ::testing::WithParamInterface<AccountChange> {};

// The owner is stored with the saved note, so neither change may redirect the late final.
TEST_P(LateFinalAfterAccountChange, ReachesOnlyTheLibraryOfWhoRecorded) {
  const auth::AccountIdentity bob{kAnn.base_url, "bob"};
  save_stopped_session();
  if (GetParam().next_session_is_bobs) shell.set_note_owner(notes::NoteKind::Live, bob);
  if (GetParam().bobs_library_opens) must(shell.switch_library(bob));
  hear_late("second", 2s);

  // Opens each library by its own path, since the shell may have either one open.
  const auto library_of = [&](const auth::AccountIdentity& owner) {
    return must(notes::open_library_at(notes::library_path(data.path(), owner)));
  };
  std::vector<std::string> anns;
  for (const auto& segment : must(library_of(kAnn).load_meeting("note")).value().segments) {
    anns.push_back(segment.text);
  }
  EXPECT_THAT(anns, ElementsAre("first", "second", "third"));
  EXPECT_THAT(must(library_of(bob).list_notes()), IsEmpty());
}

// Three of the four pairings; with neither change it would be the plain late final tested above.
INSTANTIATE_TEST_SUITE_P(, LateFinalAfterAccountChange,
                         ::testing::Values(AccountChange{"BobSignsInAndRecords", true, true},
                                           AccountChange{"BobSignsIn", false, true},
                                           AccountChange{"BobRecordsWhileAnnsLibraryIsOpen", true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Offline, TextRecoveredDuringTheSessionJoinsItsTranscriptOnce) {
  hear_live(5s);
  spool(1s, 100);
  const Path chunk = pipeline::list_spool_files(dir).at(0);
  // Kept so that the chunk can be put back after the pass has consumed it.
  const std::string audio = must(read_file(chunk));
  EXPECT_THAT(pass(), ElementsAre("catching_up 1", "100 ms restored=true", "online 0"));
  must(write_file(chunk, audio));  // As if its deletion had failed.
  // The chunk is transcribed again, but the journal already has its origin, so no text is sent a
  // second time.
  EXPECT_THAT(pass(), ElementsAre("catching_up 1", "online 0"));

  end_session();
  save();
  // The save has already settled the journal, so this pass has no text to deliver and only clears
  // the folder.
  EXPECT_THAT(pass(), IsEmpty());
  // Restored text from 1 s sorts before the live sentence at 5 s.
  EXPECT_THAT(texts(), ElementsAre("100 ms", "live"));
  EXPECT_FALSE(is_folder(dir));
}

TEST_F(Offline, AnotherProcessLeavesTheRecordingAloneUntilItIsGivenUp) {
  // A second Recordings on the same root plays the other process; it did not begin this recording
  // itself.
  session::Recordings theirs{root, clock};
  RecordingNotes their_notes{shell, transcript, theirs, events};
  const OfflineShell other{{*account, shell, theirs, their_notes,
                            [this](auto&&...) { return std::make_unique<ScriptedEngine>(engine); },
                            clock, events}};
  spool(1s, 100);
  other.run_pass({});
  // The chunk is untouched, because the first process still has the recording.
  EXPECT_EQ(pipeline::list_spool_files(dir).size(), 1);

  end_session();
  save();
  // Lets go of the recording, after which the other side may transcribe its chunk into the saved
  // note.
  recordings.prune();
  other.run_pass({});
  EXPECT_THAT(texts(), ElementsAre("100 ms"));
}

TEST_F(Offline, ASaveDuringTheSessionDoesNotDoubleRecoveredText) {
  spool(1s, 100);
  pass();
  // Saved while the session is open: the note gets "100 ms" from the transcript, and the journal
  // keeps its entry.
  save();
  spool(2s, 200);
  pass();
  end_session();
  pass();
  // The recording is now held for a further save, so "200 ms" stays in the journal.
  EXPECT_THAT(texts(), ElementsAre("100 ms"));
  clock->advance(session::Recordings::kHoldPeriod);
  pass();
  // The whole journal is merged now. The note already has the origin of "100 ms", so only "200 ms"
  // is new.
  EXPECT_THAT(texts(), ElementsAre("100 ms", "200 ms"));
  EXPECT_FALSE(is_folder(dir));
}

TEST_F(Offline, TextRecoveredAfterTheStopSurvivesSavingAgain) {
  hear_live(5s);
  spool(1s, 100);
  end_session();
  save();
  EXPECT_THAT(pass(), ElementsAre("catching_up 1", "online 0"));
  EXPECT_THAT(texts(), ElementsAre("100 ms", "live"));
  // A save writes the transcript over the note. The text survives because deliver_restored_segment
  // put it into the transcript as well as the note.
  save();
  EXPECT_THAT(texts(), ElementsAre("100 ms", "live"));
}

TEST_F(Offline, SavesThatRaceTheCatchUpLoseAndDoubleNothing) {
  // Twenty chunks give the saver many chances to fall between two deliveries.
  for (int i = 1; i <= 20; ++i) spool(1s * i, 100);
  end_session();
  save();
  {
    const Thread saver("saver", [&](const std::stop_token& stop) {
      while (system_clock()->sleep_for(1ms, stop)) save();
    });
    pass();
  }
  // Fewer would mean that a save overwrote restored text, more that a segment was stored twice.
  EXPECT_EQ(texts().size(), 20);
}

TEST_F(Offline, ARecordingWaitsForItsNoteAndThenGetsItsOwn) {
  spool(1s, 100);
  pass();
  spool(2s, 200);
  end_session();
  // One second short of the hold period, so the note may still come.
  clock->advance(119s);
  // No "online" follows, since the chunk from 2 s is refused and stays in the spool.
  EXPECT_THAT(pass(), ElementsAre("catching_up 1"));
  EXPECT_FALSE(note(offline_id()));

  // The next session's note is not this recording's.
  transcript.begin(std::nullopt, false);
  save();
  clock->advance(1s);
  EXPECT_THAT(pass(), ElementsAre("catching_up 1", "online 0"));
  // "100 ms" comes from the journal and "200 ms" from the chunk, both into one offline note.
  EXPECT_THAT(texts(offline_id()), ElementsAre("100 ms", "200 ms"));
  EXPECT_EQ(note(offline_id())->meeting.title, "Untitled meeting");
  EXPECT_EQ(note(offline_id())->meeting.started_at_ms, manifest.started_at_ms);
  // The transcript of the new session must not pick up text of the old recording.
  save();
  EXPECT_THAT(texts(), IsEmpty());
}

TEST_F(Offline, ADeletedNoteStaysDeleted) {
  spool(1s, 100);
  end_session();
  save();
  must(shell.library().lock()->delete_meeting("note"));
  // The manifest still names the deleted note, so no offline note takes its place; the chunk is
  // used up and the folder goes.
  pass();
  EXPECT_THAT(must(shell.library().lock()->list_notes()), IsEmpty());
  EXPECT_FALSE(is_folder(dir));
}

TEST_F(Offline, ChunksStayWhileTheFailureMayPass) {
  spool(1s, 100);
  spool(2s, 200);
  // Both kinds of failure may pass, so each pass ends in "buffering" with both chunks kept.
  for (const Kind kind : {Kind::Network, Kind::LoginRequired}) {
    engine->fail_with(kind);
    EXPECT_THAT(pass(), ElementsAre("catching_up 2", "buffering 2"));
  }

  // The exit cuts a request short.
  engine->blocks = true;
  // Read before the thread starts, so that the wait below sees a call made by this pass.
  const int calls = engine->calls;
  Thread passing("pass", [&](const std::stop_token& stop) { pass(stop); });
  EXPECT_TRUE(eventually([&] { return engine->calls > calls; }));
  // The stop must come before the failure. An engine error in a pass that goes on would turn the
  // chunk into a gap.
  passing.request_stop();
  engine->fail_with(Kind::Engine);
  passing.join();

  // Signed in as Bob, the pass must not touch Ann's chunks, and with an unreadable keychain it
  // cannot tell whose they are.
  must(keychain->write("session", stored_session("bob")));
  EXPECT_THAT(pass(), IsEmpty());
  keychain->reads_fail = true;
  EXPECT_THAT(pass(), IsEmpty());
  EXPECT_EQ(pipeline::list_spool_files(dir).size(), 2);
}

TEST_F(Offline, AFullDiskIsReportedOnceAndCostsNoSpeech) {
  const auto passes_on_a_full_disk = [&] {
    // The limit on file size makes writes fail as a full disk would, and ends with the scope.
    const ScopedFileSizeLimit full_disk(2);
    EXPECT_THAT(pass(), ElementsAre("catching_up 1", StartsWith("cannot save recovered speech: ")));
    // The second failure in a row is silent, though the chunk is tried again.
    EXPECT_THAT(pass(), ElementsAre("catching_up 1"));
  };
  spool(1s, 100);
  passes_on_a_full_disk();
  // This pass succeeds, which lets the next run of failures be reported anew.
  pass();

  spool(2s, 200);
  end_session();
  save();
  // The first round failed on the journal of an open recording; this one fails on the note of an
  // ended one.
  passes_on_a_full_disk();
  EXPECT_THAT(texts(), ElementsAre("100 ms"));
  pass();
  EXPECT_THAT(texts(), ElementsAre("100 ms", "200 ms"));
}

TEST_F(Offline, UnusableChunksBecomeGapsOfANoteButSilenceDoesNot) {
  spool(1s, 100);
  spool(2s, 200);
  // Three bytes of audio under a regular name; the next file has a name without the usual parts.
  must(write_file(dir / "00000005-mic-0-0.pcm", "odd"));
  must(write_file(dir / "unnamed.pcm", "even"));
  // One spooled chunk is answered with dots alone, which is silence, and one with an engine
  // failure.
  engine->say("...");
  engine->fail_with(Kind::Engine);
  end_session();
  clock->advance(session::Recordings::kHoldPeriod);
  EXPECT_THAT(pass(), ElementsAre("catching_up 4", "gap 0"));
  // The engine failure and the two written files make 3; the silent chunk adds none.
  EXPECT_EQ(note(offline_id())->meeting.audio_gaps, 3);
  EXPECT_FALSE(is_folder(dir));
}

TEST_F(Offline, AfterFourteenDaysChunksBecomeGaps) {
  spool(1s, 100);
  spool(2s, 200);
  end_session();
  save();
  // Signed out, the passes cannot transcribe, so the chunks can only wait or expire.
  must(keychain->remove("session"));
  clock->advance(14 * 24h);
  // At exactly 14 days nothing has expired yet; the next millisecond tips both chunks over.
  EXPECT_THAT(pass(), IsEmpty());
  clock->advance(1ms);
  EXPECT_THAT(pass(), ElementsAre("gap 0"));
  EXPECT_EQ(note()->meeting.audio_gaps, 2);
  EXPECT_FALSE(is_folder(dir));
}

TEST_F(Offline, OrphansExpireAndNoRemovalFollowsALink) {
  const auto write_aged = [&](const Path& file, Duration age) {
    must(create_folder(file.parent_path()));
    must(write_file(file, "xx"));
    // The age is counted from the test's clock, not from the system's, since expiry compares with
    // the former.
    last_write_time(file, std::chrono::file_clock::from_sys(clock->wall_now() - age));
  };
  write_aged(data / "elsewhere/old.pcm", 15 * 24h);
  write_aged(root / "done/old.pcm", 15 * 24h);
  write_aged(root / "waiting/old.pcm", 15 * 24h);
  write_aged(root / "waiting/young.pcm", 13 * 24h);
  write_aged(root / "unmerged/recovered.jsonl", 13 * 24h);
  // This link is inside a folder that will be removed whole; the next one lies in the root, where
  // a folder is expected.
  create_directory_symlink(data / "elsewhere", root / "done/link");
  create_directory_symlink(data / "elsewhere", root / "link");

  EXPECT_THAT(pass(), ElementsAre("gap 0"));
  // "done" lost its only chunk and is gone. "waiting" keeps its young chunk, "unmerged" its
  // journal of 13 days, and dir has a manifest.
  EXPECT_THAT(must(list_folder(root)),
              ElementsAre(root / "link", dir, root / "unmerged", root / "waiting"));
  EXPECT_THAT(must(list_folder(root / "waiting")), ElementsAre(root / "waiting/young.pcm"));
  // Neither expiring files nor removing "done" may reach through a link.
  EXPECT_TRUE(is_file(data / "elsewhere/old.pcm"));
}

TEST_F(Offline, AManifestCannotSteerAWriteOutOfTheDataFolder) {
  // The second field is the account key, from which the library's path is made.
  const RecordingManifest forged{"rec-2", "x/../../escape", {}, {}, manifest.started_at_ms};
  // Gives the forged path an existing folder to climb out from.
  must(create_folder(data / "library-x"));
  spool(root, forged, 1s, 100);
  must(pipeline::append_recovered_segment(root / "rec-2", {"o", 0, 1, "mic", "text"}));
  pass();
  // The merge has to fail, and after a failure the journal stays.
  EXPECT_TRUE(pipeline::recovered_journal_exists(root / "rec-2"));
}

TEST_F(Offline, GapsCountedDuringATransferStayForTheNext) {
  must(attach_note_to_recording(dir, manifest, "note"));
  // The same old manifest is passed again; it passes because the stored note is already the one
  // asked for.
  must(attach_note_to_recording(dir, manifest, "note"));
  EXPECT_EQ(error_of(attach_note_to_recording(dir, manifest, "other")), "recording note changed");

  add_audio_gaps(manifest, dir, 3);
  // A writer that fails leaves all 3 gaps for the next call.
  transfer_gaps_to_note(dir, [](auto&) { return fail("account_deleted"); });
  transfer_gaps_to_note(dir, [&](const RecordingManifest& linked) {
    EXPECT_EQ(linked.audio_gaps, 3);
    // Raises the stored count to 5 in the middle of the transfer; taking off the 3 handed over
    // leaves 2.
    add_audio_gaps(manifest, dir, 2);
    return Result<>();
  });
  EXPECT_EQ(pipeline::load_recording_manifest(dir)->audio_gaps, 2);
}

}  // namespace
}  // namespace dorsk::offline
