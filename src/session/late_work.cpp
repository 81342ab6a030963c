#include "session/late_work.h"

namespace dorsk::session {

using LateEnd = LiveTranscript::LateEnd;

LateWork::~LateWork() {
  // A timer may be giving its session up just now; it is joined without the lock.
  auto sessions = std::exchange(*sessions_.lock_ignoring_poison(), {});
  sessions.clear();
}

void LateWork::begin(LiveTranscript::Generation session, std::stop_source give_up,
                     std::shared_ptr<std::atomic<bool>> told_of_loss) {
  transcript_->begin_late(session);
  sessions_.lock_ignoring_poison()->insert_or_assign(
      session, Session{.give_up = std::move(give_up), .told_of_loss = std::move(told_of_loss)});
}

void LateWork::run_late(LiveTranscript::Generation session) {
  const auto sessions = sessions_.lock_ignoring_poison();
  const auto found = sessions->find(session);
  // Its pipelines may have ended since the stop stopped waiting.
  if (found == sessions->end()) return;
  found->second.timer = Thread("late-work", [this, session](const std::stop_token& finished) {
    if (clock_->sleep_for(kLimit, finished)) give_up(session, LateEnd::OutOfTime);
  });
}

void LateWork::finish(LiveTranscript::Generation session) {
  std::optional<Session> ended;
  {
    const auto sessions = sessions_.lock_ignoring_poison();
    if (const auto found = sessions->find(session); found != sessions->end()) {
      ended = std::move(found->second);
      sessions->erase(found);
    }
  }
  transcript_->end_late(session, LateEnd::Done);
}

void LateWork::give_up_all() {
  std::vector<LiveTranscript::Generation> pending;
  for (const auto& [session, state] : *sessions_.lock_ignoring_poison()) {
    if (!state.given_up) pending.push_back(session);
  }
  for (const auto session : pending) give_up(session, LateEnd::Quit);
}

void LateWork::give_up(LiveTranscript::Generation session, LateEnd how) {
  std::stop_source engine;
  std::shared_ptr<std::atomic<bool>> told_of_loss;
  {
    const auto sessions = sessions_.lock_ignoring_poison();
    const auto found = sessions->find(session);
    if (found == sessions->end() || found->second.given_up) return;
    found->second.given_up = true;
    engine = found->second.give_up;
    told_of_loss = found->second.told_of_loss;
  }
  // The late delivery tells what is missing; the windows that fail from now on add nothing to it.
  if (told_of_loss) *told_of_loss = true;
  transcript_->end_late(session, how);
  engine.request_stop();
}

}  // namespace dorsk::session
