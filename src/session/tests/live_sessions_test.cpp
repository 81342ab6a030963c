/*
 * Runs whole live sessions against a played sound system, a clock that the test moves and engines
 * whose answers it scripts. Sound goes from play() into the capture callbacks, the session's own
 * threads cut and transcribe it, and the results show in the transcript, the spool folder and the
 * late delivery handlers. Live errors, saved notes, bindings and assistants write to one log, so
 * that their order can be checked too. As work ends on other threads, the tests wait with
 * eventually() for a state before they go on.
 */
#include "session/live_sessions.h"

#include "dorsk/audio/microphone.h"
#include "dorsk/base/thread.h"
#include "dorsk/pipeline/spool.h"
#include "dorsk/testing/assets.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/scripted_engine.h"
#include "dorsk/testing/testing.h"
#include "session/segment_sink.h"

// Races and faults that the real sound server and engines of tests/test_live.py cannot be made to
// show. The neural detector's model does not lie beside this program, so speech is cut by level.

namespace dorsk::session {
namespace {

using namespace dorsk::testing;
using platform::InputDevice;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// Its devices record only what a test plays.
class PlayedSound final : public platform::SoundSystem {
 public:
  Result<std::vector<InputDevice>> input_devices(std::stop_token) override { return {}; }
  Result<std::optional<InputDevice>> default_input(std::stop_token) override {
    return InputDevice{"mic", "Microphone", kSpeechRate, 1};
  }
  // The fields not given here keep their defaults, from which play() works out its block size.
  Result<std::optional<InputDevice>> playback_monitor(std::stop_token) override {
    return InputDevice{"system"};
  }

  // Keeps the callbacks under the device's id until the returned stream is destroyed, which is
  // what open_devices() counts. A second capture of the same id would replace the first.
  Result<std::unique_ptr<platform::CaptureStream>, platform::CaptureError> capture(
      const InputDevice& device, platform::CaptureCallbacks callbacks, std::stop_token) override {
    (*open_.lock())[device.id] = {device, std::move(callbacks)};
    return std::make_unique<Stream>(*this, device.id);
  }

  // Calls the device's callback on the caller's thread in blocks of 10 ms, so 25 ms would give
  // three blocks. The lock is held throughout, and a stream that is being destroyed waits for it,
  // so the callbacks cannot vanish midway. The device must be open, as at() throws for an unknown
  // id.
  void play(const std::string& id, Duration length, float level = 0.5F) {
    const auto open = open_.lock();
    const auto& [device, callbacks] = open->at(id);
    const Samples block = sine(400, kSpeechRate, device.sample_rate / 100 * device.channels, level);
    for (; length > 0ms; length -= 10ms) callbacks.on_samples(block);
  }
  std::size_t open_devices() const { return open_.lock()->size(); }

 private:
  struct Stream final : platform::CaptureStream {
    Stream(PlayedSound& sound, std::string id) : sound(sound), id(std::move(id)) {}
    ~Stream() override { sound.open_.lock()->erase(id); }
    PlayedSound& sound;
    std::string id;
  };

  Guarded<std::map<std::string, std::pair<InputDevice, platform::CaptureCallbacks>>> open_;
};

/// Its time stands still, and a stop's patience is the test's to set.
struct TestClock final : Clock {
  Instant now() const override { return time.now(); }
  WallTime wall_now() const override { return time.wall_now(); }
  bool sleep_for(Duration duration, std::stop_token stop) const override {
    return time.sleep_for(duration, stop);
  }
  // Ignores the span it is given: a patience of 10 ms makes a stop give up almost at once, and 60
  // s leaves it time to finish.
  Duration to_real(Duration) const override { return patience; }

  ManualClock time;
  std::atomic<Duration> patience{60s};
};

using Log = Guarded<std::vector<std::string>>;

// Logs what it is asked to seal and then refuses, and logs its own end, so that a test sees both
// the failure and the moment of release.
struct LoggedBinding final : ClientBinding {
  explicit LoggedBinding(Log& log) : log(log) {}
  ~LoggedBinding() override { log.lock()->push_back("released"); }
  Result<> seal(Transcript segments) override {
    for (const auto& segment : segments) log.lock()->push_back("sealed " + segment.text);
    return fail("psychology_scope_unknown");
  }
  Log& log;
};

/// A fault in the transcription thread.
struct PanickingEngine final : OfflineEngine {
  std::string name() const override { return "panicking"; }
  CoreResult<Transcript> transcribe(SampleView, std::uint32_t) override { panic("injected"); }
};

/// A provider of the user's own whose answers are the test's, each given when the test sends it.
struct HeldProvider {
  // Runs before the members are destroyed: a handler still waiting for an answer gets none and
  // closes its connection, so that the server can end. The channel is declared first and so
  // outlives the server that reads it.
  ~HeldProvider() { answers.close(); }

  providers::CloudChoice choice(std::shared_ptr<const Clock> clock) const {
    providers::CloudChoice cloud{
        .config = {.network = {net::HttpClient(), net::WebSocketClient(), std::move(clock)},
                   .provider = models::cloud_provider_catalog().front(),
                   .model = "whisper-1",
                   .api_key = "sk-test"}};
    // The catalogue's entry is kept but for its address, so that the requests reach the local
    // server.
    cloud.config.provider.base_url = server.url("/v1");
    return cloud;
  }
  static HttpServer::Reply text(std::string_view text) {
    // The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
    return HttpServer::reply(200, fmt::format(R"({{"text":"{}"}})", text));
  }

  Channel<HttpServer::Reply> answers;
  HttpServer server{
      [this](const auto&) { return answers.receive().value_or(HttpServer::Reply{.close = true}); }};
};

struct LoggedAssistant final : Assistant {
  explicit LoggedAssistant(Log& log) : log(log) {}
  ~LoggedAssistant() override { log.lock()->push_back("assistant stopped"); }
  void hear(std::string line) override { log.lock()->push_back(std::move(line)); }
  void hint_now() override {}
  Log& log;
};

class Sessions : public ::testing::Test {
 protected:
  // Only the microphone is recorded unless a test sets the devices anew; an empty setting turns on
  // both sources.
  Sessions() { settings.devices.set({.system = std::nullopt}); }
  // Closing the answers first lets a blocked engine go on, so that the stop need not wait out its
  // patience. The bus is cut off last, as its callback writes to the fixture's log.
  ~Sessions() override {
    engine->answers.close();
    (void)sessions.end_live_session();
    events.disconnect();
  }

  // The hooks refer to the fixture and read its fields when they are called, so a test can change
  // the account or the engine between two sessions.
  SessionHooks hooks() {
    return {.choose_engine = [this](auto&&...) { return choice(); },
            .bind_client = [this](auto&&...) { return std::make_unique<LoggedBinding>(log); },
            .set_note_owner = [](auto&&) {},
            .save_note =
                [this](const LiveMeeting& meeting) {
                  // Counts the segments at the moment of saving, so the line shows whether the
                  // last words were in the transcript by then.
                  log.lock()->push_back(fmt::format("saved {} of {}", texts().size(), meeting.id));
                  return Result<>();
                }};
  }

  LiveEngineChoice choice() {
    if (cloud) {
      LiveEngineChoice choice = choose_cloud_engine(*cloud, events, {});
      // Partial windows would take answers meant for the finals.
      std::get<WindowedEngine>(choice.engine).partials = false;
      return choice;
    }
    const auto build = [this](auto&&...) -> CoreResult<pipeline::WindowTranscriber> {
      // Fails just the build that finds the count at zero, and takes the count below it. With one
      // engine left, the first build succeeds, the second fails and later ones succeed again,
      // which lets a test start a session after a failed start.
      if (engines_left-- == 0) return engine_failure("injected");
      if (panicking_engines > 0) {
        --panicking_engines;
        return pipeline::WindowTranscriber(std::make_unique<PanickingEngine>());
      }
      // Each engine shares the script, so a use count of 1 tells a test that the sessions' engines
      // are gone.
      return pipeline::WindowTranscriber(std::make_unique<ScriptedEngine>(engine));
    };
    return {.engine = WindowedEngine{.build = build}, .managed_account = managed_account};
  }

  LiveStartResult start(const LiveOptions& options = {}) {
    clock->time.advance(1s);
    return must(sessions.start_session(options, {}));
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const auto& s : must(sessions.transcript().snapshot()).segments) texts.push_back(s.text);
    return texts;
  }

  // The factory hands the mix to the test through `audio`, which it holds by reference, so that
  // variable must outlive the factory.
  AssistPort::Factory assistant(std::shared_ptr<AudioSource>& audio) {
    return [&](std::shared_ptr<AudioSource> mix) {
      audio = std::move(mix);
      return std::make_unique<LoggedAssistant>(log);
    };
  }

  TempDir root;
  Log log;
  LiveSettings settings;
  int engines_left = 100;
  int panicking_engines = 0;  ///< Built first, for the microphone if it is on.
  std::optional<auth::AccountIdentity> managed_account;
  std::optional<providers::CloudChoice> cloud;  ///< Instead of the scripted engine.
  const LiveMeeting meeting{.id = "m", .auto_save = true};
  std::shared_ptr<EngineScript> engine = std::make_shared<EngineScript>();
  std::shared_ptr<PlayedSound> sound = std::make_shared<PlayedSound>();
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  // The payload is logged as JSON, which is why the expected messages carry quotes of their own.
  EventBus events{[this](std::string_view name, const Json& payload) {
    if (name == "live://error") log.lock()->push_back(payload.dump());
  }};
  // Declared last, as it is built from the members above and has to be destroyed before them.
  LiveSessions sessions{{settings, root / "models", root / "spool", sound, clock, events}, hooks()};
};

TEST_F(Sessions, OfSimultaneousStartsOneWinsAndStopsAreHarmless) {
  std::atomic<int> started = 0;
  TaskGroup callers;
  for (int i = 0; i < 4; ++i) {
    callers.spawn("start", [&](std::stop_token) { started += !!sessions.start_session({}, {}); });
  }
  callers.join();
  EXPECT_EQ(started, 1);
  for (int i = 0; i < 4; ++i) {
    // Whichever call ends the session, the others must report success as well.
    callers.spawn("stop", [&](std::stop_token) { EXPECT_TRUE(sessions.end_live_session()); });
  }
  callers.join();
  EXPECT_FALSE(sessions.live_state());
  EXPECT_EQ(sound->open_devices(), 0);
}

TEST_F(Sessions, OnlyAManagedMeetingSavesItselfAndThatWithItsLastWords) {
  const auto record = [&](const LiveMeeting& meeting, Duration speech) {
    start({.meeting = meeting});
    sound->play("mic", speech);
    must(sessions.end_live_session());
    // Takes the lines out of the log, so each recording is judged by its own.
    return log.take();
  };
  EXPECT_THAT(record(meeting, 1s), IsEmpty());
  // Without a scripted answer, the engine's text is the length of the speech it got. No pause
  // followed the second of sound, so it is the stop that had it transcribed.
  EXPECT_THAT(texts(), ElementsAre("1000 ms"));
  EXPECT_FALSE(is_folder(root / "spool"));

  managed_account = {"https://api", "ann"};
  // Each of these two lacks one condition for a save, speech in the first and auto_save in the
  // second; the third meeting has both.
  EXPECT_THAT(record(meeting, 0s), IsEmpty());
  EXPECT_THAT(record({.id = "m", .auto_save = false}, 1s), IsEmpty());
  EXPECT_THAT(record(meeting, 1s), ElementsAre("saved 1 of m"));

  // A later session's note must not be linked to that recording.
  EXPECT_TRUE(must(sessions.transcript().snapshot()).recording_id);
  managed_account.reset();
  record(meeting, 1s);
  EXPECT_FALSE(must(sessions.transcript().snapshot()).recording_id);
}

TEST_F(Sessions, AStuckEngineHoldsUpNeitherTheStopNorTheNextSession) {
  managed_account = {"https://api", "ann"};
  engine->blocks = true;
  start();
  const std::string recording = *must(sessions.transcript().snapshot()).recording_id;
  sound->play("mic", 1s);
  // The silence closes the window, so that the engine is called while the session still runs.
  sound->play("mic", 1s, 0);
  // The engine must be inside its call before the stop, or the stop would not find it stuck.
  ASSERT_TRUE(eventually([&] { return engine->calls == 1; }));
  clock->patience = 10ms;
  must(sessions.end_live_session());
  // The window without an answer stays in the spool, and its recording counts as live while the
  // old engine may still answer.
  EXPECT_EQ(pipeline::list_spool_files(root / "spool" / recording).size(), 1);
  EXPECT_TRUE(sessions.recordings().is_recording_live(recording));
  // The stop has already returned, and the rest of it closes the device on another thread.
  ASSERT_TRUE(eventually([&] { return sound->open_devices() == 0; }));

  clock->patience = 60s;
  engine->blocks = false;
  EXPECT_EQ(start().session.id, 2);
  engine->say("late");
  // Waits until the first session's call has taken this answer. Speech played earlier could have
  // had "late" as its own text in the second session.
  ASSERT_TRUE(eventually([&] { return !sessions.recordings().is_recording_live(recording); }));
  sound->play("mic", 500ms);
  must(sessions.end_live_session());
  EXPECT_THAT(texts(), ElementsAre("500 ms"));
}

TEST_F(Sessions, SpeechWithNoSpoolToFallBackOnIsDeliveredLate) {
  Guarded<std::vector<std::string>> late;
  sessions.transcript().set_late_delivery(
      [&](auto, const TranscriptSegment& segment) { late.lock()->push_back(segment.text); });
  engine->blocks = true;
  start();
  sound->play("mic", 1s);
  clock->patience = 10ms;
  must(sessions.end_live_session());
  engine->say("late");
  // The engine's release shows that the transcription has ended, and the closed device that the
  // rest of the stop has too.
  ASSERT_TRUE(eventually([&] { return engine.use_count() == 1 && sound->open_devices() == 0; }));
  EXPECT_THAT(late.get(), ElementsAre("late"));
  EXPECT_TRUE(log.take().empty());
  // The handler refers to a local variable, so it is taken out before that is gone.
  sessions.transcript().set_late_delivery({});

  clock->patience = 60s;
  managed_account = {"https://api", "ann"};
  // The spool file cannot be written under this limit. The start must succeed all the same, with
  // the fault told as a live error.
  const ScopedFileSizeLimit full_disk(2);
  start();
  EXPECT_THAT(log.take(), ElementsAre("\"audio buffer unavailable: File too large\""));
}

TEST_F(Sessions, ACloudSessionsLastWordsArriveLateAndTheirLossIsToldOnce) {
  HeldProvider provider;
  cloud = provider.choice(clock);
  Guarded<std::vector<std::string>> late;
  sessions.transcript().set_late_delivery(
      [&](auto, const TranscriptSegment& segment) { late.lock()->push_back(segment.text); });
  start();
  const auto utter = [&] {
    sound->play("mic", 500ms);
    sound->play("mic", 1s, 0);
  };
  utter();
  // The first window is now held at the provider, so the three that follow queue up behind it and
  // are still waiting when the stop gives up.
  ASSERT_TRUE(eventually([&] { return provider.server.requests().size() == 1; }));
  for (int queued = 0; queued < 3; ++queued) utter();
  clock->patience = 10ms;
  must(sessions.end_live_session());

  for (auto answer : {HeldProvider::text("Kept late."), HttpServer::reply(404),
                      HttpServer::reply(401), HeldProvider::text("Also kept.")}) {
    provider.answers.send(std::move(answer));
  }
  // The second text belongs to the last of the four answers, so both refusals have been dealt with
  // once it arrives.
  ASSERT_TRUE(eventually([&] { return late.lock()->size() == 2; }));
  sessions.transcript().set_late_delivery({});
  EXPECT_THAT(late.get(), ElementsAre("Kept late.", "Also kept."));
  // Four windows make four requests, so neither refused one was sent again.
  EXPECT_EQ(provider.server.requests().size(), 4);
  // Two windows were lost, but the flag shared by the sink's copies lets one message through.
  EXPECT_THAT(log.take(), ElementsAre(fmt::format("\"{}\"", SegmentSink::kLastWordsMissing)));
}

/// How the late work of a session whose stop gave up waiting comes to an end.
enum class Ending { EngineAnswers, TimeRunsOut, ProgramQuits };

struct LateEnding {
  const char* name;
  Ending ending;
  // Late words and the way the work ended, in the order in which the two handlers were called.
  std::vector<std::string> delivered;
  std::vector<std::string> told;  ///< As `live://error`.

  // GoogleTest finds this by its name and prints the case's name instead of the bytes of the
  // struct.
  friend void PrintTo(const LateEnding& ending, std::ostream* out) { *out << ending.name; }
};

class LateWorkOfASession : public Sessions, public ::testing::WithParamInterface<LateEnding> {
 protected:
  // Brings about the end that the case asks for and waits until it is reported, so that the
  // answers sent afterwards come too late. When the engine is to end the work, there is nothing to
  // do yet, as those answers are what ends it.
  void end_late_work() {
    switch (GetParam().ending) {
      case Ending::EngineAnswers: return;
      case Ending::TimeRunsOut:
        // The wait for the limit must have begun before the clock moves, or it would count from
        // the later time and not run out.
        ASSERT_TRUE(eventually([&] { return std::ranges::count(clock->time.sleeps(), kLimit); }));
        clock->time.advance(kLimit);
        break;
      case Ending::ProgramQuits: sessions.give_up_late_work(); break;
    }
    ASSERT_TRUE(eventually([&] { return !late.lock()->empty(); }));
  }

  static constexpr Duration kLimit = LateWork::kLimit;
  Log late;
};

TEST_P(LateWorkOfASession, EndsOnceAndTakesNoWordsAfterIt) {
  sessions.transcript().set_late_delivery(
      [&](auto, const TranscriptSegment& segment) { late.lock()->push_back(segment.text); },
      [&](auto, LiveTranscript::LateEnd how) {
        using enum LiveTranscript::LateEnd;
        late.lock()->push_back(how == Done ? "done" : how == OutOfTime ? "out of time" : "quit");
      });
  engine->blocks = true;
  start();
  // Each pause closes a window, so there are two for the two answers below.
  for (int window = 0; window < 2; ++window) {
    sound->play("mic", 500ms);
    sound->play("mic", 1s, 0);
  }
  clock->patience = 10ms;
  must(sessions.end_live_session());
  end_late_work();
  // The first window is heard, the second lost.
  engine->say("late");
  engine->fail_with(CoreError::Kind::Network);
  ASSERT_TRUE(eventually([&] { return engine.use_count() == 1; }));
  ASSERT_TRUE(eventually([&] { return late.lock()->size() == GetParam().delivered.size(); }));
  // The work is already over in each case, so giving it up now must not report a second end.
  sessions.give_up_late_work();
  sessions.transcript().set_late_delivery({});
  EXPECT_THAT(late.get(), ::testing::ElementsAreArray(GetParam().delivered));
  EXPECT_THAT(log.get(), ::testing::ElementsAreArray(GetParam().told));
}

// With an empty prefix, a test's name ends in the case's name and has nothing before the suite's.
// In the last two cases the lost window is not told, as the late work had ended before the engine
// failed.
INSTANTIATE_TEST_SUITE_P(
    , LateWorkOfASession,
    ::testing::Values(LateEnding{"EngineAnswers",
                                 Ending::EngineAnswers,
                                 {"late", "done"},
                                 {fmt::format("\"{}\"", SegmentSink::kLastWordsMissing)}},
                      LateEnding{"TimeRunsOut", Ending::TimeRunsOut, {"out of time"}, {}},
                      LateEnding{"ProgramQuits", Ending::ProgramQuits, {"quit"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sessions, AFailedTranscriptionIsToldOnceAndTheRecordingGoesOn) {
  managed_account = {"https://api", "ann"};
  panicking_engines = 1;
  start();
  const std::string recording = *must(sessions.transcript().snapshot()).recording_id;
  const auto utter = [&] {
    sound->play("mic", 500ms);
    sound->play("mic", 1s, 0);
  };
  utter();
  ASSERT_TRUE(eventually([&] { return !log.lock()->empty(); }));
  utter();
  // The failed thread transcribes neither window, so both stay in the spool; the second shows that
  // recording went on after the failure.
  ASSERT_TRUE(eventually(
      [&] { return pipeline::list_spool_files(root / "spool" / recording).size() == 2; }));
  EXPECT_TRUE(sessions.is_running());
  // The stop hands the panic back as its result, and the log below shows that it adds no second
  // message.
  EXPECT_EQ(error_of(sessions.end_live_session()), "engine: transcription thread panicked");
  EXPECT_THAT(log.get(),
              ElementsAre("\"live transcription of the microphone has stopped after an internal "
                          "error\""));
}

TEST_F(Sessions, EachSourceWhoseTranscriptionStopsIsNamedOnceWhileTheOtherGoesOn) {
  settings.devices.set({});
  // The microphone's engine is built first and takes the fault, which leaves the system audio a
  // working one.
  panicking_engines = 1;
  start();
  const auto utter = [&](const std::string& device) {
    sound->play(device, 500ms);
    sound->play(device, 1s, 0);
  };
  utter("mic");
  ASSERT_TRUE(eventually([&] { return !log.lock()->empty(); }));
  // More speech of the failed microphone would be lost, and told so once the session has stopped,
  // whenever its lane hands it on after the stop.
  utter("system");
  ASSERT_TRUE(eventually([&] { return texts().size() == 1; }));

  engine->blocks = true;
  utter("system");
  // The first call gave the one text above, so a second means that the engine is now stuck in a
  // window. The next utterance queues behind it.
  ASSERT_TRUE(eventually([&] { return engine->calls == 2; }));
  utter("system");
  Guarded<std::vector<std::string>> late;
  sessions.transcript().set_late_delivery(
      [&](auto, const TranscriptSegment& segment) { late.lock()->push_back(segment.text); });
  // Moves the time past the point at which a call counts as stuck, so that the stop reports a
  // stall and not just a slow engine.
  clock->time.advance(pipeline::kStuckAfter);
  clock->patience = 10ms;
  must(sessions.end_live_session());
  // What the stuck engine still answers comes late, and is kept.
  engine->say("late");
  ASSERT_TRUE(eventually([&] { return !late.lock()->empty(); }));
  sessions.transcript().set_late_delivery({});
  EXPECT_THAT(late.get(), Contains("late"));
  EXPECT_THAT(log.get(),
              ElementsAre("\"live transcription of the microphone has stopped after an internal "
                          "error\"",
                          "\"live transcription of system audio stopped responding, and the last "
                          "words may come late or not at all\""));
}

TEST_F(Sessions, WhatIsSaidAfterTheStopIsNotHeard) {
  const auto mic = must(audio::open_default_microphone(*sound));
  sound->play("mic", 20ms);
  const std::stop_source stop;
  stop.request_stop();
  int frames = 0;
  // The 20 ms played before the stop come as two frames. Each round plays 10 ms more, which must
  // not be heard; the bound of ten ends the loop if it is.
  for (; frames < 10 && must(mic->next_frame(stop.get_token())); ++frames) sound->play("mic", 10ms);
  EXPECT_EQ(frames, 2);
}

TEST_F(Sessions, ABoundSessionsWordsGoOnlyToItsSeal) {
  managed_account = {"https://api", "ann"};
  start({.meeting = meeting, .psychology = BindRequest{}});
  sound->play("mic", 1s);
  EXPECT_EQ(error_of(sessions.transcript().snapshot()), "psychology_library_blocked");
  must(sessions.end_live_session());
  // The order shows that the binding is asked to seal first, its refusal is told next, and it is
  // released last.
  EXPECT_THAT(log.get(), ElementsAre("sealed 1000 ms", "\"psychology_scope_unknown\"", "released"));
  EXPECT_THAT(texts(), IsEmpty());
  // The account would give an ordinary session a spool, but a bound one must leave no audio there.
  EXPECT_FALSE(is_folder(root / "spool"));
}

TEST_F(Sessions, AStartThatFailsHalfwayLeavesNothingBehind) {
  settings.devices.set({});
  // The microphone's engine is built and the one for system audio fails, by which time the client
  // is already bound.
  engines_left = 1;
  EXPECT_EQ(error_of(sessions.start_session({.assist = true, .psychology = BindRequest{}}, {})),
            "engine: injected");
  EXPECT_EQ(sound->open_devices(), 0);
  EXPECT_THAT(log.get(), ElementsAre("released"));
  EXPECT_TRUE(sessions.transcript().check_not_confidential());
  EXPECT_FALSE(sessions.is_running());
  // The failed start has used up the first number.
  EXPECT_EQ(start().session.id, 2);
}

TEST_F(Sessions, TheAssistantHearsFinalsButNothingOfAMutedSource) {
  settings.devices.set({.mic = kMicOffId});
  start({.assist = true});
  std::shared_ptr<AudioSource> audio;
  const auto port = sessions.assist_port();
  must(port->start_assistant(assistant(audio)));
  const auto level_heard = [&](bool muted) {
    must(sessions.set_stream_muted("system", muted));
    sound->play("system", 10ms);
    // The loudest sample of the mix: exactly zero while muted, and clearly above it once the sound
    // is let through.
    return std::ranges::max(must(audio->next_frame({}))->samples);
  };
  EXPECT_EQ(level_heard(true), 0);
  EXPECT_GT(level_heard(false), 0.1);

  engine->say("hello");
  // Silence closes the window that the audible 10 ms opened, and the engine answers it with the
  // scripted text.
  sound->play("system", 1s, 0);
  ASSERT_TRUE(eventually([&] { return !log.lock()->empty(); }));
  must(sessions.end_live_session());
  EXPECT_THAT(log.get(), ElementsAre("Them: hello", "assistant stopped"));
}

TEST_F(Sessions, AnAssistantCanBeRestartedButNotOutliveItsSession) {
  start({.assist = true});
  std::shared_ptr<AudioSource> audio;
  const auto port = sessions.assist_port();
  // A factory that fails has its own error returned, and the port stays free for the next attempt.
  EXPECT_EQ(error_of(port->start_assistant([](auto) { return fail("offline"); })), "offline");
  must(port->start_assistant(assistant(audio)));
  // One assistant is running, so there is no audio left to give to a second.
  EXPECT_EQ(error_of(port->start_assistant(assistant(audio))), AssistPort::kNoAudio);
  port->stop_assistant();

  // Ends the session and starts another while the port is still waiting for this factory. The
  // assistant it then returns belongs to a session that is over, so it must be refused.
  const auto connect_while_the_session_changes = [&](std::shared_ptr<AudioSource> mix) {
    must(sessions.end_live_session());
    start({.assist = true});
    return assistant(audio)(std::move(mix));
  };
  EXPECT_EQ(error_of(port->start_assistant(connect_while_the_session_changes)),
            AssistPort::kNoAudio);
  // The first line comes from stop_assistant(), the second from the refused assistant, which is
  // destroyed and not passed on to the new session.
  EXPECT_THAT(log.get(), ElementsAre("assistant stopped", "assistant stopped"));
  EXPECT_FALSE(sessions.assist_port()->has_assistant());
}

}  // namespace
}  // namespace dorsk::session
