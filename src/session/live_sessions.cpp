/*
 * Runs one live session at a time. A start chooses the engine, settles the owner and the
 * transcript, opens the devices and builds the pipelines, noting in `Running` what it has set up,
 * so that a failure midway goes through the same drain as a normal end. An end drains the
 * pipelines for a limited time, then seals the transcript or saves it as a note. `running_` stays
 * locked throughout a start or an end, so these follow one another; the queries read `current_`
 * instead.
 */
#include "session/live_sessions.h"

#include "dorsk/base/log.h"
#include "dorsk/base/scope.h"
#include "session/events.h"
#include "session/live_pipeline.h"
#include "session/watched_source.h"

namespace dorsk::session {

/// What the end of a session needs. It fills up as the start goes on.
struct LiveSessions::Running {
  // Set only for a session bound to a client. It rules out a recording and a note; the transcript
  // is sealed through it.
  std::unique_ptr<ClientBinding> binding;
  std::optional<LiveMeeting> meeting;
  std::optional<pipeline::RecordingManifest> recording;
  // Empty if the start failed before the transcript began; the drain then has no late work to
  // register.
  std::optional<LiveTranscript::Generation> generation;
  SessionThreads threads;
  // Once the engine is chosen, this shares its stop state with the choice's `give_up`, so a stop
  // requested here reaches the engine.
  std::stop_source engine_stop;
  /// Shared with the session's segment sinks.
  std::shared_ptr<std::atomic<bool>> told_of_missing_words = std::make_shared<std::atomic<bool>>();

  std::optional<std::string> recording_id() const {
    return recording ? std::optional(recording->recording_id) : std::nullopt;
  }
};

Json to_json(const LiveStartResult& result) {
  return Json::object({{"notice", result.notice},
                       {"session", result.session.id},
                       {"mic", result.session.mic},
                       {"system", result.session.system}});
}

Json to_json(const LiveState& state) {
  return Json::object({{"session", state.session.id},
                       {"mic", state.session.mic},
                       {"system", state.session.system},
                       {"micMuted", state.mic_muted},
                       {"systemMuted", state.system_muted}});
}

// `late_work_` is given `transcript_`, and `recordings_` reads `environment_`. Members are set up
// in the order of their declaration, so the class must declare those two first.
LiveSessions::LiveSessions(Environment environment, SessionHooks hooks)
    : environment_(std::move(environment)),
      hooks_(std::move(hooks)),
      recordings_(std::make_shared<Recordings>(environment_.spool_root, environment_.clock)),
      late_work_(std::make_shared<LateWork>(environment_.clock, transcript_)) {}

// Defaulted here, not in the class, as `Running` has to be complete where it is destroyed.
LiveSessions::~LiveSessions() = default;

Result<LiveStartResult> LiveSessions::start_session(const LiveOptions& options,
                                                    const std::stop_token& stop) {
  const auto lifecycle = running_.lock();
  if (*lifecycle) return fail("a session is already running");

  auto running = std::make_unique<Running>();
  auto started = catch_task_panic("session start task failed",
                                  [&] { return start_live_session(options, *running, stop); });
  // `current_` is set only once everything runs, so the queries see no half-started session. On
  // failure the caller gets the start's own error, whatever the teardown returns.
  if (started) {
    current_.set(started->session);
    *lifecycle = std::move(running);
  } else {
    (void)drain(*running);
    // The words of a confidential session that failed to start are taken out and dropped, not
    // sealed.
    if (running->binding) transcript_->take_confidential();
    transcript_->release();
  }
  return started;
}

Result<LiveStartResult> LiveSessions::start_live_session(const LiveOptions& options,
                                                         Running& running,
                                                         const std::stop_token& stop) {
  const Environment& env = environment_;
  const LiveEngineChoice choice = TRY(hooks_.choose_engine(options, stop));
  running.engine_stop = choice.give_up;
  const LiveTranscript::Generation generation = TRY(prepare(options, choice, running, stop));
  running.generation = generation;
  LiveSettingsSnapshot settings = TRY(snapshot_settings(env.settings, env.models_dir));
  const std::uint64_t id = ++sessions_begun_;

  OpenSources open = TRY(open_sources(*env.sound, env.settings.devices.get(), stop));
  if (options.assist) running.threads.assist = std::make_shared<AssistPort>();
  const CurrentSession session{id, open.mic != nullptr, open.system != nullptr, open.capture_start,
                               running.threads.assist};

  const auto dedup = session.mic && session.system ? std::make_shared<CrossSourceDedup>() : nullptr;
  const LiveBuildContext context{.choice = choice,
                                 .settings = std::move(settings),
                                 .session_id = id,
                                 .sink = {env.events, transcript_, generation, dedup,
                                          session.assist, running.told_of_missing_words},
                                 .clock = env.clock,
                                 .spool_root = env.spool_root,
                                 .recording = running.recording};
  auto sources = build_capture_sources(watch_for_loss(std::move(open.mic), env.events),
                                       watch_for_loss(std::move(open.system), env.events), muted_,
                                       running.threads);
  // Workers go straight into `running`, so those started before a failure are there for the drain.
  TRY(build_live_pipelines(context, std::move(sources), running.threads.workers)
          .map_error(format_core_error));
  return LiveStartResult{std::move(open.notice), session};
}

/// Settles whose session it is and where its words may go, and clears away the previous one.
Result<LiveTranscript::Generation> LiveSessions::prepare(const LiveOptions& options,
                                                         const LiveEngineChoice& choice,
                                                         Running& running,
                                                         const std::stop_token& stop) {
  if (options.psychology) running.binding = TRY(hooks_.bind_client(*options.psychology, stop));
  const bool confidential = running.binding != nullptr;
  // A confidential session gets neither a meeting nor a recording, even on the managed service, so
  // no audio goes to the spool and no note is saved.
  if (choice.managed_account && !confidential) {
    running.meeting = options.meeting;
    running.recording =
        recordings_->begin_live_recording(auth::account_key(*choice.managed_account));
  }
  *muted_.mic = *muted_.system = false;
  // The previous transcript goes before its owner does.
  const auto generation = transcript_->begin(running.recording_id(), confidential);
  hooks_.set_note_owner(choice.managed_account);
  return generation;
}

Result<> LiveSessions::end_live_session() {
  const auto lifecycle = running_.lock();
  // The move leaves null behind, so ending a session twice, or with none running, succeeds and
  // does nothing.
  const std::unique_ptr<Running> running = std::move(*lifecycle);
  if (!running) return {};

  // Runs after the transcript has been kept, also when a step below fails.
  const ScopeExit release_transcript([this] { transcript_->release(); });
  return catch_task_panic("session stop task failed", [&] {
    current_.set(std::nullopt);
    // Draining first lets the pipelines' last words reach the transcript before it is kept. The
    // drain's result is the one returned; a failure to keep the transcript goes out as an event.
    Result<> stopped = drain(*running);
    if (const Result<> kept = keep_transcript(*running); !kept) {
      emit_live_error(environment_.events, kept.error());
    }
    return stopped;
  });
}

/// Ends the listening, and the transcript once the pipelines have caught up or the time is over.
Result<> LiveSessions::drain(Running& running) {
  const auto id = running.recording_id();
  if (id) recordings_->close_live_recording(*id);
  // What the pipelines decode after the stop is taken late, unless the spool has the speech or the
  // sealed transcript takes nothing more.
  const auto late =
      running.generation && !id && !running.binding ? running.generation : std::nullopt;
  // Must come before the stop, whose callback may call `finish` as soon as the pipelines end and
  // removes what `begin` registers.
  if (late) late_work_->begin(*late, running.engine_stop, running.told_of_missing_words);
  // The callback may run after this method has returned. It therefore shares ownership of the
  // recordings, but holds the late work weakly and skips it if it is gone.
  const auto stopped =
      stop_within(environment_.clock->to_real(kDrainLimit), std::move(running.threads),
                  [recordings = recordings_, id, late, late_work = std::weak_ptr(late_work_)] {
                    if (id) recordings->mark_recording_finished(*id);
                    if (const auto work = late_work.lock(); work && late) work->finish(*late);
                  });
  // `finish` may have run by now; `run_late` then finds no entry and sets no timer.
  if (late && !stopped) late_work_->run_late(*late);
  transcript_->advance_generation();
  // An engine's requests go on within their own limits and the late work's, unless nobody is left
  // to take their words.
  if (stopped || id || running.binding) running.engine_stop.request_stop();
  // An empty `stopped` means that the time ran out. The end then still counts as a success, and
  // the pipelines go on detached.
  if (stopped) return *stopped;
  kAppLog.warn("dorsk: session teardown exceeded {}s — detaching (state already cleared)",
               kDrainLimit.count());
  return {};
}

// A bound session's words go to its seal and never to a note. Otherwise a note needs a meeting
// with auto-save and at least one segment; lacking these, there is nothing to keep, which is no
// error.
Result<> LiveSessions::keep_transcript(Running& running) {
  if (running.binding) return running.binding->seal(transcript_->take_confidential());
  if (!running.meeting || !running.meeting->auto_save) return {};
  if (TRY(transcript_->snapshot()).segments.empty()) return {};
  return hooks_.save_note(*running.meeting);
}

std::optional<LiveState> LiveSessions::live_state() const {
  auto session = current_.get();
  if (!session) return std::nullopt;
  return LiveState{std::move(*session), *muted_.mic, *muted_.system};
}

std::optional<std::uint64_t> LiveSessions::live_audio_position() const {
  const auto session = current_.get();
  // A session 90 s into its capture gives 90000; one without a capture start gives nothing.
  if (!session || !session->capture_start) return std::nullopt;
  // Audio runs by the machine's own clock.
  return to_millis(std::chrono::steady_clock::now() - *session->capture_start);
}

// Works without a running session too, but the next start clears both flags, so a mute does not
// carry over.
Result<> LiveSessions::set_stream_muted(std::string_view kind, bool muted) {
  if (kind != "mic" && kind != "system") return fail("unknown stream: {}", kind);
  *(kind == "mic" ? muted_.mic : muted_.system) = muted;
  return {};
}

// Null also when the session was started without `assist`. The caller's share keeps the port alive
// after the session has ended.
std::shared_ptr<AssistPort> LiveSessions::assist_port() const {
  const auto session = current_.get();
  return session ? session->assist : nullptr;
}

}  // namespace dorsk::session
