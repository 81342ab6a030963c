#include "dorsk/pipeline/spool.h"

#include "dorsk/base/thread.h"
#include "dorsk/pipeline/journal.h"
#include "dorsk/testing/testing.h"

namespace dorsk::pipeline {
namespace {

using namespace dorsk::testing;
using ::testing::ElementsAre;

class Spool : public ::testing::Test {
 protected:
  std::uint32_t gaps() const { return load_recording_manifest(dir)->audio_gaps; }

  TempDir root;
  Path dir = root / "rec-1";
  RecordingManifest manifest{.recording_id = "rec-1", .account_key = "key", .started_at_ms = 7};
  SpeechChunk chunk{{0.5F, 1.5F, -1.0F}, 81'250'900us};
};

TEST_F(Spool, WritesTheStoredFormatsAndContinuesItsNumbering) {
  must(must(AudioSink::open_spool(root.path(), manifest))
           .write_chunk(SourceKind::System, chunk, 17));
  EXPECT_EQ(must(read_file(dir / "00000000-system-81250-17.pcm")),
            std::string("\x00\x40\xFF\x7F\x01\x80", 6));
  EXPECT_EQ(must(read_file(dir / "recording.json")),
            R"({"account_key":"key","audio_gaps":0,"note_id":null,"recording_id":"rec-1",)"
            R"("started_at_ms":7})");

  must(write_file(dir / "00000007-mic-500-9.pcm", ""));
  must(write_file(dir / "00000009-speaker-1-1.pcm", ""));
  must(write_file(dir / ".pcm", ""));
  AudioSink reopened = must(AudioSink::open_spool(root.path(), manifest));
  must(reopened.write_chunk(SourceKind::Mic, chunk, 1));
  EXPECT_TRUE(is_file(dir / "00000008-mic-81250-1.pcm"));
  EXPECT_EQ(reopened.chunk_count(), 4);
}

TEST(SpoolFileNames, HaveExactlyFourFields) {
  EXPECT_EQ(parse_spool_file_name("+1-file-5-6.pcm"), (SpoolFileName{1, SourceKind::File, 5, 6}));
  for (const char* name : {"1-speaker-10-2.pcm", "1-mic-10.pcm", "1-mic-10-2-3.pcm", "1-mic-1-2"}) {
    EXPECT_FALSE(parse_spool_file_name(name)) << name;
  }
}

TEST_F(Spool, NeverMixesIntoAnotherOwnersRecording) {
  AudioSink sink = must(AudioSink::open_spool(root.path(), manifest));
  for (auto field : {&RecordingManifest::account_key, &RecordingManifest::recording_id}) {
    RecordingManifest other = manifest;
    other.*field = "other";
    must(write_recording_manifest(other, dir));
    EXPECT_EQ(error_of(sink.write_chunk(SourceKind::Mic, chunk, 0)).text,
              "audio buffer write failed: recording or owner changed");
  }
  RecordingManifest of_a_call = manifest;
  of_a_call.call_id = "call";
  must(write_recording_manifest(of_a_call, dir));
  EXPECT_EQ(load_recording_manifest(dir), of_a_call);
  EXPECT_EQ(error_of(AudioSink::open_spool(root.path(), manifest)), "recording or owner changed");
  EXPECT_EQ(sink.chunk_count(), 0);
}

TEST_F(Spool, ReadsManifestsLenientlyButNotWithoutTheirIdentity) {
  const auto load = [&](std::string_view members) {
    must(write_file(root / "recording.json",
                    fmt::format(R"({{"recording_id":"rec-1",{}}})", members)));
    return load_recording_manifest(root.path());
  };
  EXPECT_EQ(load(R"("account_key":"key","started_at_ms":7,"note_id":5,"audio_gaps":-1,"x":1)"),
            manifest);
  EXPECT_FALSE(load(R"("started_at_ms":7)"));
  EXPECT_FALSE(load(R"("account_key":"key","started_at_ms":-7)"));
  EXPECT_FALSE(load(R"("account_key":"key","started_at_ms":7,"call_id":" ")"));
}

TEST_F(Spool, LeavesNothingOfAChunkThatItCannotStore) {
  must(create_folder(root / "rec-0"));
  must(write_file(root / "rec-0/00000000-mic-0-0.pcm", std::string(9000, 'x')));
  AudioSink sink = must(AudioSink::open_spool(root.path(), manifest, 12'000));
  EXPECT_EQ(error_of(sink.write_chunk(SourceKind::Mic, {Samples(2000)}, 0)).text,
            "audio buffer is full");
  {
    const ScopedFileSizeLimit full_disk(500);
    EXPECT_EQ(error_of(sink.write_chunk(SourceKind::Mic, {Samples(1000)}, 1)).kind,
              SpoolWriteError::Kind::Write);
  }
  EXPECT_THAT(must(list_folder(dir)), ElementsAre(dir / "recording.json"));
}

TEST_F(Spool, LosesNoGapBetweenThreadsAndSaturates) {
  const AudioSink sink = must(AudioSink::open_spool(root.path(), manifest));
  TaskGroup counters;
  for (int i = 0; i < 8; ++i) counters.spawn("gap", [&](std::stop_token) { sink.note_gap(); });
  counters.join();
  EXPECT_EQ(gaps(), 8);
  add_audio_gaps(manifest, dir, UINT32_MAX);
  EXPECT_EQ(gaps(), UINT32_MAX);
}

TEST_F(Spool, TheJournalDropsTornLinesAndRepeatedOrigins) {
  const RecoveredSegment first{"a", 1, 2, "mic", "первый"};
  const RecoveredSegment second{"b", 3, 4, "system", "two\nlines"};
  EXPECT_TRUE(must(read_recovered_segments(dir)).segments.empty());
  must(append_recovered_segment(dir, first));
  must(must(File::open(recovered_journal_path(dir), File::Mode::Append))
           .write_all(R"({"origin":"c","start_ms":-1,"end_ms":2,"source":"mic","text":""})"
                      "\n\n[\"d\",1,2,\"mic\",\"\"]\n{\"origin\":\"torn"));
  EXPECT_THAT(must(read_recovered_segments(dir)).segments, ElementsAre(first));

  must(append_recovered_segment(dir, second));
  must(append_recovered_segment(dir, {"a", 9, 9, "mic", "again"}));
  EXPECT_FALSE(must(read_recovered_segments(dir)).in_note);
  must(mark_journal_in_note(dir));
  const RecoveredJournal journal = must(read_recovered_segments(dir));
  EXPECT_THAT(journal.segments, ElementsAre(first, second));
  EXPECT_TRUE(journal.in_note);
}

TEST_F(Spool, AFailedAppendLeavesTheJournalAsItWas) {
  must(mark_journal_in_note(dir));
  const ScopedFileSizeLimit full_disk(30);
  EXPECT_FALSE(append_recovered_segment(dir, {"a", 1, 2, "mic", "text"}));
  EXPECT_EQ(must(read_file(recovered_journal_path(dir))), "{\"in_note\":true}\n");
}

}  // namespace
}  // namespace dorsk::pipeline
