#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "dorsk/base/guarded.h"

namespace dorsk::embedding {

/// Lets one piece of work at a time touch each named thing. Unlike a lock, a wait for a turn can be
/// stopped, and work that must not wait long can cut short the work before it.
class Turns {
 public:
  /// Ends when it is destroyed.
  class Turn {
   public:
    Turn(Turns& turns, std::string name, std::stop_source source, const std::stop_token& outer);
    ~Turn();

    /// Stopped when the holder's own token is, or when the turn is seized.
    std::stop_token stop_token() const { return source_.get_token(); }

   private:
    Turns& turns_;
    const std::string name_;
    std::stop_source source_;
    std::stop_callback<std::function<void()>> follow_outer_;
  };

  /// Fails when `stop` is requested first.
  Result<std::unique_ptr<Turn>> wait(const std::string& name, const std::stop_token& stop);
  /// Asks whoever holds the turn to stop, and waits for that.
  [[nodiscard]] std::unique_ptr<Turn> seize(const std::string& name);

 private:
  Guarded<std::map<std::string, std::stop_source>> holders_;
  std::condition_variable_any released_;
};

}  // namespace dorsk::embedding
