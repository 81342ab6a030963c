/*
 * Hands out turns by name through a map of stop sources under one lock. A name in the map is
 * taken; ending its Turn erases it and wakes the waiters.
 */
#include "embedding/turns.h"

namespace dorsk::embedding {

Turns::Turn::Turn(Turns& turns, std::string name, std::stop_source source,
                  const std::stop_token& outer)
    : turns_(turns),
      name_(std::move(name)),
      source_(std::move(source)),
      follow_outer_(outer, [this] { source_.request_stop(); }) {}

Turns::Turn::~Turn() {
  const auto holders = turns_.holders_.lock_ignoring_poison();
  holders->erase(name_);
  turns_.released_.notify_all();
}

Result<std::unique_ptr<Turns::Turn>> Turns::wait(const std::string& name,
                                                 const std::stop_token& stop) {
  auto holders = holders_.lock();
  if (!released_.wait(holders, stop, [&] { return !holders->contains(name); })) {
    return fail("cancelled");
  }
  // The map and the Turn hold copies of one stop source, which share their state, so a later seize
  // reaches this holder.
  return std::make_unique<Turn>(*this, name, (*holders)[name], stop);
}

std::unique_ptr<Turns::Turn> Turns::seize(const std::string& name) {
  auto holders = holders_.lock();
  // Another waiter may take the freed name first, so each pass stops whoever holds it now.
  while (holders->contains(name)) {
    holders->at(name).request_stop();
    released_.wait(holders);
  }
  return std::make_unique<Turn>(*this, name, (*holders)[name], std::stop_token());
}

}  // namespace dorsk::embedding
