/*
 * Runs the live pipeline and the streaming capture on made-up audio, with a scripted engine and a
 * clock moved by hand, and checks what reaches the sink, the spool and the callbacks. A test plays
 * frames into the feed of a lane and waits until the lane has worked through them, so the next
 * step meets a known state. An engine told to block holds its window until `unblock`, which lets a
 * test pile up work behind it.
 */
#include "dorsk/pipeline/pipeline.h"

#include "dorsk/pipeline/streaming.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/scripted_engine.h"
#include "dorsk/testing/testing.h"

namespace dorsk::pipeline {
namespace {

using namespace dorsk::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using State = SpoolStatus::State;

/// Audio that a test makes up as it goes, in frames of 100 ms.
struct Feed {
  Channel<CoreResult<AudioFrame>> frames;
  std::atomic<int> pulls = 0;
  int sent = 0;

  void play(Duration length, float level) {
    for (; length > 0ms; length -= 100ms) {
      // The running frame number gives the capture time, so silence counts too: after
      // `utter(100ms)` the next utterance starts at 200 ms.
      frames.send(AudioFrame{Samples(1600, level), 100ms * sent++, kSpeechRate});
    }
  }
  /// These return when the audio has been dealt with.
  void speak(Duration length) {
    play(length, 0.5F);
    // A lane asks for another frame only after it has dealt with the last, so after 5 frames the
    // sixth call shows that the fifth is done.
    ASSERT_TRUE(eventually([&] { return pulls > sent; }));
  }
  void utter(Duration length) {
    play(length, 0.5F);
    play(100ms, 0);
    // Plays nothing and only waits for the frames above.
    speak(0ms);
  }
};

struct FedSource final : AudioSource {
  explicit FedSource(Feed& feed) : feed(feed) {}
  SourceInfo info() const override { return {}; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override {
    // Counted before the wait, since it is the asking that `speak` looks for.
    ++feed.pulls;
    auto frame = feed.frames.receive(stop);
    if (!frame) return std::nullopt;
    return TRY(std::move(*frame));
  }
  Feed& feed;
};

/// One silent frame ends an utterance.
struct LevelSegmenter final : Segmenter {
  std::vector<SpeechChunk> accept(SampleView samples, Duration captured_at, Duration) override {
    // One sample is enough, as a frame has the same level throughout.
    if (samples[0] == 0) return flush();
    if (!speech) speech = SpeechChunk{{}, captured_at};
    speech->samples.insert(speech->samples.end(), samples.begin(), samples.end());
    return {};
  }
  std::vector<SpeechChunk> flush() override {
    if (!speech) return {};
    return {*std::exchange(speech, std::nullopt)};
  }
  /// As a real detector, none for the first moment of speech.
  std::optional<SpeechChunk> current() const override {
    // A fifth of a second is two frames, so an utterance of 100 ms gives no partial.
    if (!speech || speech->samples.size() < kSpeechRate / 5) return std::nullopt;
    return speech;
  }
  bool is_speaking() const override { return speech.has_value(); }
  void reset() override { speech.reset(); }
  std::optional<SpeechChunk> speech;
};

class Pipeline : public ::testing::Test {
 protected:
  // Lets go of an engine that still waits for an answer; otherwise the handle's destructor, which
  // runs after this body, could wait for it without end.
  ~Pipeline() override { engine->answers.close(); }

  void start(bool partials, std::optional<PipelineSpool> spool = {}) {
    std::vector<PipelineInput> inputs;
    // The order of the inputs is also the order of the names in a "failed:" or "stalled:" report.
    for (auto [feed, kind] : {std::pair(&mic, SourceKind::Mic), {&system, SourceKind::System}}) {
      inputs.push_back(
          {std::make_unique<LevelSegmenter>(), std::make_unique<FedSource>(*feed), nullptr, kind});
    }
    const auto note_activity = [this](SourceKind, bool on) { activity.lock()->push_back(on); };
    const auto lost = [this] { reports.lock()->push_back("lost"); };
    const auto stopped = [this](TranscriptionStop why, std::span<const SourceKind> sources) {
      std::string line = why == TranscriptionStop::Failed ? "failed:" : "stalled:";
      for (const SourceKind source : sources) line += fmt::format(" {}", source_name(source));
      reports.lock()->push_back(std::move(line));
    };
    handle = start_pipeline(std::move(inputs),
                            WindowTranscriber(std::make_unique<ScriptedEngine>(engine)), sink(),
                            std::move(spool), {note_activity, partials, clock, lost, stopped});
  }

  void start_spooling(bool partials = false, std::uint64_t max_bytes = AudioSink::kMaxBytes) {
    start(partials,
          PipelineSpool{must(AudioSink::open_spool(root.path(), {"rec", "key"}, max_bytes)),
                        [this](SpoolStatus status) { statuses.lock()->push_back(status); }});
  }

  SegmentCallback sink() {
    return [this](const TranscriptSegment& s) {
      // Stands in for a fault in the sink, and so strikes on the transcription thread.
      if (sink_panics) panic("injected");
      heard.lock()->push_back(fmt::format("{} {} #{} at {}: {}", source_name(s.source),
                                          s.is_final ? "final" : "partial", s.utterance,
                                          to_millis(s.start), s.text));
    };
  }

  void await_calls(int count) {
    ASSERT_TRUE(eventually([&] { return engine->calls == count; }));
  }
  template <class T>
  void await(const Guarded<std::vector<T>>& list, std::size_t size) {
    ASSERT_TRUE(eventually([&] { return list.lock()->size() == size; }));
  }
  void unblock() {
    // Blocking ends before the answer is given, so that only the window at hand gets "late" and
    // the next ones are answered with their length.
    engine->blocks = false;
    engine->say("late");
  }
  std::vector<std::string> spooled() const {
    std::vector<std::string> names;
    for (const Path& file : list_spool_files(root / "rec")) names.push_back(file.stem());
    return names;
  }

  TempDir root;
  Feed mic, system;
  std::shared_ptr<EngineScript> engine = std::make_shared<EngineScript>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  Guarded<std::vector<std::string>> heard;
  Guarded<std::vector<bool>> activity;
  Guarded<std::vector<SpoolStatus>> statuses;
  Guarded<std::vector<std::string>> reports;  ///< Lost speech and stopped transcription.
  std::atomic<bool> sink_panics = false;
  // Declared last and so destroyed first: its threads use the members above.
  WorkerHandle handle;
};

TEST_F(Pipeline, ASlowEngineGetsFinalsFirstAndOnlyTheNewestPartialWindow) {
  const ScopedEnv window("DORSK_PARTIAL_WINDOW_SECS", "2");
  engine->blocks = true;
  start(true);
  mic.speak(500ms);
  await_calls(1);
  // Windows are offered after 200, 1200 and 2200 ms of speech, and each replaces the one before.
  // The last is cut to 2 s, which is why it starts at 200 ms.
  system.speak(3s);
  // Goes on with the utterance begun above, so the final has 1500 ms and still number 0.
  mic.utter(1s);
  unblock();
  await(heard, 3);
  EXPECT_THAT(heard.get(), ElementsAre("mic partial #0 at 0: late", "mic final #0 at 0: 1500 ms",
                                       "system partial #1 at 200: 2000 ms"));
}

TEST_F(Pipeline, PartialsComeAtOnceThenRestTheEngineAsLongAsItTook) {
  engine->blocks = true;
  start(true);
  mic.speak(200ms);
  await_calls(1);
  // The first window thus costs 600 ms, and the next is due twice that later: 200 ms plus 1200 ms
  // of speech gives the 1400 ms expected below.
  clock->advance(600ms);
  unblock();
  await(heard, 1);
  mic.speak(1200ms);
  await(heard, 2);
  mic.speak(300ms);  // That one took no time: the next comes at the shortest interval.
  await(heard, 3);
  EXPECT_THAT(heard.get(), ElementsAre("mic partial #0 at 0: late", "mic partial #0 at 0: 1400 ms",
                                       "mic partial #0 at 0: 1700 ms"));
}

TEST_F(Pipeline, AStopKeepsTheBacklogAndTheUtteranceInProgress) {
  engine->blocks = true;
  start(true);
  // Too short for a partial, so the window that blocks the engine is a final.
  mic.utter(100ms);
  await_calls(1);
  mic.utter(200ms);
  // No silent frame follows, so the utterance is still open at the stop. The lane reads what was
  // sent, and its flush makes this the final #2.
  mic.play(900ms, 0.5F);
  handle.request_stop();
  unblock();
  must(handle.join_transcription_thread());
  EXPECT_THAT(heard.get(), ElementsAre("mic final #0 at 0: late", "mic final #1 at 200: 200 ms",
                                       "mic final #2 at 500: 900 ms"));
  EXPECT_THAT(activity.get(), ElementsAre(true, false, true, false, true, false));
}

TEST_F(Pipeline, ErrorsEndNeitherTheOtherLaneNorTheTranscription) {
  start(false);
  mic.speak(100ms);
  mic.frames.send(audio_failure("unplugged"));
  // Speaking was reported on and, when the source failed, off again: the microphone's lane has
  // ended.
  await(activity, 2);
  engine->fail_with(CoreError::Kind::Network);
  system.utter(100ms);
  system.utter(200ms);
  system.frames.close();
  EXPECT_EQ(error_of(handle.join_transcription_thread()).message, "unplugged");
  // The engine's error hit utterance 0, which is the one reported as lost. The microphone used up
  // no number, as it sent neither a partial nor a final.
  EXPECT_THAT(heard.get(), ElementsAre("system final #1 at 200: 200 ms"));
  EXPECT_THAT(reports.get(), ElementsAre("lost"));
}

// The panic becomes the outcome of the transcription thread, and the lane still gets through its
// audio.
TEST_F(Pipeline, APanicIsReportedByTheJoin) {
  std::vector<PipelineInput> inputs;
  inputs.push_back({std::make_unique<LevelSegmenter>(), std::make_unique<FedSource>(mic)});
  handle =
      start_pipeline(std::move(inputs), WindowTranscriber(std::make_unique<ScriptedEngine>(engine)),
                     [](const TranscriptSegment&) { panic("injected"); }, std::nullopt, {});
  mic.utter(100ms);
  handle.request_stop();
  EXPECT_EQ(format_core_error(error_of(handle.join_transcription_thread())),
            "engine: transcription thread panicked");
}

TEST_F(Pipeline, AFailedTranscriptionIsToldOnceAndTheLanesGoOnWithoutQueueingForIt) {
  start(false);
  sink_panics = true;
  mic.utter(100ms);
  // The queue must have been given up before more speech comes, or the next utterances could still
  // enter it.
  await(reports, 1);
  mic.utter(200ms);
  system.utter(300ms);
  EXPECT_THAT(reports.get(), ElementsAre("failed: mic system", "lost", "lost"));
  handle.request_stop();
  EXPECT_EQ(format_core_error(error_of(handle.join_transcription_thread())),
            "engine: transcription thread panicked");
  // The two later utterances did not reach the engine; they are the two losses above.
  EXPECT_EQ(engine->calls, 1);
}

TEST_F(Pipeline, SpeechWaitsInTheSpoolUntilThatIsEmptied) {
  start_spooling(true);
  engine->fail_with(CoreError::Kind::Network);
  mic.utter(100ms);
  // The failed chunk must be in the spool first, for it is what sends the next one there too.
  await(statuses, 1);
  // Long enough for partials, yet none is heard, because partials are held back while speech waits
  // in the spool.
  system.utter(900ms);
  EXPECT_THAT(spooled(), ElementsAre("00000000-mic-0-0", "00000001-system-0-1"));

  // Plays the part of the catch-up. The spool counts as behind until a final succeeds, so the next
  // utterance brings no partial, but its final goes to the engine and the state returns to online.
  for (const Path& file : list_spool_files(root / "rec")) must(remove_file(file));
  mic.utter(200ms);
  handle.stop_and_join_worker();
  EXPECT_THAT(heard.get(), ElementsAre("mic final #2 at 200: 200 ms"));
  EXPECT_THAT(statuses.get(),
              ElementsAre(SpoolStatus{State::Buffering, 1}, SpoolStatus{State::Buffering, 2},
                          SpoolStatus{State::Online}));
}

TEST_F(Pipeline, SpeechIsSpooledBehindAStuckEngine) {
  engine->blocks = true;
  start_spooling();
  mic.utter(100ms);
  await_calls(1);
  // One millisecond short of stuck: the next utterance still joins the queue.
  clock->advance(9999ms);
  mic.utter(100ms);
  EXPECT_TRUE(spooled().empty());
  clock->advance(1ms);
  // The engine now counts as stuck, so this third utterance goes straight to the spool and becomes
  // file 0.
  mic.utter(100ms);
  unblock();
  handle.stop_and_join_worker();
  EXPECT_THAT(heard.get(), ElementsAre("mic final #0 at 0: late"));
  // The second left the queue only after the engine was freed, found a file waiting and was
  // spooled behind it. The files are thus out of turn, while the sequence numbers at the end keep
  // the order of speech.
  EXPECT_THAT(spooled(), ElementsAre("00000000-mic-400-2", "00000001-mic-200-1"));
  // The stuck engine's late answer leaves the spooled speech waiting.
  EXPECT_THAT(statuses.get(), Not(Contains(SpoolStatus{State::Online})));
  EXPECT_EQ(statuses.get().back(), (SpoolStatus{State::Buffering, 2}));
}

TEST_F(Pipeline, AnAbandonedBacklogIsSpooledAtOnceAndNotDeliveredToo) {
  engine->blocks = true;
  start_spooling();
  mic.utter(100ms);
  await_calls(1);
  mic.utter(100ms);
  handle.request_stop();
  // Spools both the window at the engine and the one in the queue before it returns, so the files
  // can be checked without waiting.
  handle.abandon();
  EXPECT_THAT(spooled(), ElementsAre("00000000-mic-0-0", "00000001-mic-200-1"));
  unblock();
  must(handle.join_transcription_thread());
  // The late answer is thrown away, because its speech is already in the spool and would otherwise
  // appear twice.
  EXPECT_TRUE(heard.get().empty());
  EXPECT_EQ(engine->calls, 1);
}

// With no place to keep the speech, giving up the queue would lose it. Abandoning therefore
// changes nothing here, and the join waits for the engine.
TEST_F(Pipeline, WithoutASpoolAnAbandonedBacklogIsStillTranscribed) {
  engine->blocks = true;
  start(false);
  mic.utter(100ms);
  await_calls(1);
  mic.utter(200ms);
  handle.request_stop();
  handle.abandon();
  unblock();
  must(handle.join_transcription_thread());
  EXPECT_THAT(heard.get(), ElementsAre("mic final #0 at 0: late", "mic final #1 at 200: 200 ms"));
}

TEST_F(Pipeline, WithoutASpoolAStopSaysOnceForAllLanesThatTheEngineIsStuckAndKeepsItsLateWords) {
  engine->blocks = true;
  start(false);
  mic.utter(100ms);
  await_calls(1);
  system.utter(200ms);
  handle.request_stop();
  clock->advance(kStuckAfter - 1ms);
  handle.abandon();  // Slow is not stuck.
  EXPECT_THAT(reports.get(), IsEmpty());

  clock->advance(1ms);
  // The first call finds the engine stuck for the full time and tells of it; the second finds that
  // it has been told.
  handle.abandon();
  handle.abandon();
  unblock();
  must(handle.join_transcription_thread());
  EXPECT_THAT(heard.get(), ElementsAre("mic final #0 at 0: late", "system final #1 at 0: 200 ms"));
  EXPECT_THAT(reports.get(), ElementsAre("stalled: mic system"));
}

TEST_F(Pipeline, AStopAlsoTellsOfAnEngineStuckAtAPartialWindow) {
  engine->blocks = true;
  start(true);
  mic.speak(500ms);
  await_calls(1);
  handle.request_stop();
  await(activity, 2);  // The lane has handed its final over.
  clock->advance(kStuckAfter);
  handle.abandon();
  unblock();
  must(handle.join_transcription_thread());
  // Whether the late words of the partial are heard as well is left open.
  EXPECT_THAT(heard.get(), Contains(StartsWith("mic final #0")));
  EXPECT_THAT(reports.get(), ElementsAre("stalled: mic system"));
}

TEST_F(Pipeline, LostSpeechIsCountedAndReportedAsAGap) {
  // 100 ms of speech is 3200 bytes as 16-bit samples, so not even one chunk fits.
  start_spooling(false, 1000);
  // This kind of error is not expected to pass, and the chunk becomes a gap without an attempt to
  // spool it. The login error below may pass, but there the spool is full.
  engine->fail_with(CoreError::Kind::Engine);
  engine->fail_with(CoreError::Kind::LoginRequired);
  mic.utter(100ms);
  mic.utter(100ms);
  handle.stop_and_join_worker();
  EXPECT_THAT(statuses.get(), ElementsAre(SpoolStatus{State::Gap}, SpoolStatus{State::Gap}));
  EXPECT_EQ(load_recording_manifest(root / "rec")->audio_gaps, 2);
}

TEST_F(Pipeline, SpeechThatTheSpoolCannotTakeStillGoesToTheEngine) {
  start_spooling();
  engine->fail_with(CoreError::Kind::Network);
  mic.utter(100ms);
  await(statuses, 1);
  {
    // Stops the files of the longer chunks, while the small manifest can still be rewritten to
    // count the gap.
    const ScopedFileSizeLimit full_disk(1000);
    mic.utter(200ms);
    // The second utterance must have been answered before the next error is set, or it would take
    // the error meant for the third.
    await(heard, 1);
    engine->fail_with(CoreError::Kind::Network);
    // Has used up both ways: the spool cannot take it before the engine is tried, nor after the
    // engine has failed.
    mic.utter(300ms);
    handle.stop_and_join_worker();
  }
  EXPECT_THAT(heard.get(), ElementsAre("mic final #1 at 200: 200 ms"));
  EXPECT_THAT(spooled(), ElementsAre("00000000-mic-0-0"));
  // The engine answered, but the first chunk still waits.
  EXPECT_THAT(statuses.get(),
              ElementsAre(SpoolStatus{State::Buffering, 1}, SpoolStatus{State::Buffering, 1},
                          SpoolStatus{State::Gap}));
  EXPECT_EQ(load_recording_manifest(root / "rec")->audio_gaps, 1);
}

/// Answers each frame with the next of its updates.
struct ScriptedStream final : StreamingSession {
  StreamUpdate feed(std::uint32_t, SampleView samples) override {
    // 100 ms at the session's 8000 Hz, which shows that frames are resampled to the rate the
    // recogniser asks for.
    EXPECT_EQ(samples.size(), 800);
    return updates.at(fed++);
  }
  std::uint32_t sample_rate() const override { return 8000; }
  void reset() override {}
  std::optional<StreamUpdate> finish() override { return last; }

  std::vector<StreamUpdate> updates;
  std::optional<StreamUpdate> last;
  std::size_t fed = 0;
};

// In the first case the empty update sends nothing, but its frame still sets the start, so "a" is
// at 0. The frame at 300 ms does the same for "c", which the end of the stream then repeats as a
// final.
TEST_F(Pipeline, StreamedUpdatesBecomeNumberedSegments) {
  const struct {
    std::vector<StreamUpdate> updates;
    std::optional<StreamUpdate> last;
    std::vector<std::string> expected;
  } cases[] = {
      {{{}, {"a"}, {"a b", {}, true}, {"", ""}, {"c"}},
       {},
       {"mic partial #0 at 0: a", "mic final #0 at 0: a b", "mic partial #1 at 300: c",
        "mic final #1 at 300: c"}},
      {{{"a"}, {"", {}, true}, {"", "translation"}},
       StreamUpdate{"b"},
       {"mic partial #0 at 0: a", "mic partial #0 at 200: ", "mic final #0 at 200: b"}},
      {{{"a"}, {"", {}, true}}, StreamUpdate{}, {"mic partial #0 at 0: a"}},
      {{}, StreamUpdate{"only"}, {"mic final #0 at 0: only"}},
  };
  // The second and third cases have a final without text: it sends nothing, keeps number 0 and
  // drops the open "a". What follows starts anew at 200 ms, or, with no last words, nothing
  // follows. In the fourth there are no frames, so the last words lie at 0.
  for (const auto& [updates, last, expected] : cases) {
    auto session = std::make_unique<ScriptedStream>();
    session->updates = updates;
    session->last = last;
    Feed feed;
    // One frame per update; the frames already sent are read before the stop takes effect.
    feed.play(100ms * updates.size(), 0.5F);
    spawn_capture_thread(std::move(session), std::make_unique<FedSource>(feed), nullptr, sink(),
                         SourceKind::Mic)
        .stop_and_join_worker();
    // Takes the list away as well, so the next case starts with an empty one.
    EXPECT_EQ(heard.take(), expected);
  }
}

}  // namespace
}  // namespace dorsk::pipeline
