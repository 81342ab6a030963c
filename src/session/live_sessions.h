#pragma once

#include "dorsk/platform/sound.h"
#include "frontend/event_bus.h"
#include "session/assist_port.h"
#include "session/engine_choice.h"
#include "session/late_work.h"
#include "session/live_transcript.h"
#include "session/recordings.h"

namespace dorsk::session {

/// A session's tie to a psychology client. Destroying it releases the tie.
class ClientBinding {
 public:
  virtual ~ClientBinding() = default;

  /// Takes the only copy of the ended session's transcript. An error goes out as `live://error`.
  virtual Result<> seal(Transcript segments) = 0;
};

/// What a session needs from other features. Called only during a start or a stop.
struct SessionHooks {
  std::function<Result<LiveEngineChoice>(const LiveOptions&, std::stop_token)> choose_engine;
  std::function<Result<std::unique_ptr<ClientBinding>>(const BindRequest&, std::stop_token)>
      bind_client;
  /// A note of the session that starts will belong to this account, or else to whoever is signed in
  /// now.
  std::function<void(const std::optional<auth::AccountIdentity>& managed_account)> set_note_owner;
  /// Saves the live transcript as the meeting's note.
  std::function<Result<>(const LiveMeeting&)> save_note;
};

struct CurrentSession {
  std::uint64_t id = 0;
  bool mic = false;
  bool system = false;
  std::optional<Instant> capture_start;
  std::shared_ptr<AssistPort> assist;
};

struct LiveStartResult {
  std::optional<std::string> notice;  ///< Set when the session has less than was asked for.
  CurrentSession session;
};

struct LiveState {
  CurrentSession session;
  bool mic_muted = false;
  bool system_muted = false;
};

Json to_json(const LiveStartResult& result);
Json to_json(const LiveState& state);

/// Starts and ends live sessions, one at a time. Safe to call from any thread; only a start or a
/// stop waits for another.
class LiveSessions {
 public:
  /// How long a stop waits for the speech heard so far to be transcribed.
  static constexpr auto kDrainLimit = 8s;

  struct Environment {
    const LiveSettings& settings;
    Path models_dir;
    Path spool_root;
    std::shared_ptr<platform::SoundSystem> sound;
    std::shared_ptr<const Clock> clock;
    EventBus events;
  };

  LiveSessions(Environment environment, SessionHooks hooks);
  ~LiveSessions();

  /// A failed start leaves nothing running. `stop` gives up waiting for devices and the server.
  Result<LiveStartResult> start_session(const LiveOptions& options, const std::stop_token& stop);

  /// Transcribes what has been heard, then seals the transcript or, if the meeting asks for that,
  /// saves it. Even after an error the session is over. Succeeds when none runs.
  Result<> end_live_session();
  /// At exit: what stopped sessions still transcribe is given up, and the transcript's late
  /// delivery told so.
  void give_up_late_work() { late_work_->give_up_all(); }

  bool is_running() const { return current_.lock()->has_value(); }
  std::optional<LiveState> live_state() const;
  /// Milliseconds on the microphone's timeline; none without one.
  std::optional<std::uint64_t> live_audio_position() const;
  /// `kind` is "mic" or "system". Every session starts unmuted.
  Result<> set_stream_muted(std::string_view kind, bool muted);

  /// Null unless a session that was started with `assist` runs.
  std::shared_ptr<AssistPort> assist_port() const;

  LiveTranscript& transcript() const { return *transcript_; }
  Recordings& recordings() const { return *recordings_; }

 private:
  struct Running;

  Result<LiveStartResult> start_live_session(const LiveOptions& options, Running& running,
                                             const std::stop_token& stop);
  Result<LiveTranscript::Generation> prepare(const LiveOptions& options,
                                             const LiveEngineChoice& choice, Running& running,
                                             const std::stop_token& stop);
  Result<> drain(Running& running);
  Result<> keep_transcript(Running& running);

  const Environment environment_;
  const SessionHooks hooks_;
  const MuteFlags muted_;
  const std::shared_ptr<LiveTranscript> transcript_ = std::make_shared<LiveTranscript>();
  const std::shared_ptr<Recordings> recordings_;
  /// Shared with the threads that stop sessions, which may outlive it.
  const std::shared_ptr<LateWork> late_work_;
  std::atomic<std::uint64_t> sessions_begun_ = 0;
  Guarded<std::optional<CurrentSession>> current_;
  /// Its lock is the lifecycle lock, held for the whole of a start or a stop.
  Guarded<std::unique_ptr<Running>> running_;
};

}  // namespace dorsk::session
