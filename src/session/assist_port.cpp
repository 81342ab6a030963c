/*
 * Lends one session's mixed audio to one assistant at a time and passes transcript lines on to it.
 * A start marks the audio as lent, builds the assistant without holding the lock and then stores
 * it; a stop destroys the assistant and only then frees the audio for the next.
 */
#include "session/assist_port.h"

#include "dorsk/base/scope.h"

namespace dorsk::session {
namespace {

std::string speaker_label(const TranscriptSegment& segment) {
  if (segment.source == SourceKind::Mic) return "Me";
  if (segment.source != SourceKind::System) return "Speaker";
  if (!segment.speaker) return "Them";
  // Speaker 0 reads as "Them (Speaker 1)".
  return fmt::format("Them (Speaker {})", std::uint64_t{*segment.speaker} + 1);
}

}  // namespace

void AssistPort::publish_session_audio(std::shared_ptr<AudioSource> mix) {
  state_.lock()->audio = std::move(mix);
}

std::shared_ptr<AudioSource> AssistPort::lend_audio() {
  const auto state = state_.lock();
  return std::exchange(state->audio_lent, true) ? nullptr : state->audio;
}

Result<> AssistPort::start_assistant(const Factory& create) {
  auto audio = lend_audio();
  if (!audio) return fail(kNoAudio);
  bool created = false;
  // A factory that fails or throws gives the audio back, so that a later start can have it.
  const ScopeExit give_back([&] {
    if (!created) state_.lock_ignoring_poison()->audio_lent = false;
  });
  auto assistant = TRY(create(std::move(audio)));
  created = true;

  const auto state = state_.lock();
  // The session may have closed while the factory ran. The new assistant is then destroyed on
  // return, after the lock is released, as `state` is declared after it.
  if (!state->audio) return fail(kNoAudio);
  state->assistant = std::move(assistant);
  return {};
}

void AssistPort::stop_assistant() {
  auto assistant = std::move(state_.lock()->assistant);
  if (!assistant) return;
  assistant.reset();
  state_.lock()->audio_lent = false;
}

bool AssistPort::has_assistant() const { return state_.lock()->assistant != nullptr; }

bool AssistPort::hint_now() {
  const auto state = state_.lock();
  if (state->assistant) state->assistant->hint_now();
  return state->assistant != nullptr;
}

void AssistPort::feed(const TranscriptSegment& segment) {
  const auto state = state_.lock_ignoring_poison();
  if (state->assistant) {
    state->assistant->hear(fmt::format("{}: {}", speaker_label(segment), segment.text));
  }
}

void AssistPort::close() {
  // The lock ends with this statement, the old state only with the method, so a slow assistant
  // holds up no other caller.
  const State released_outside_the_lock = std::exchange(*state_.lock_ignoring_poison(), {});
}

}  // namespace dorsk::session
