#pragma once

#include <functional>
#include <optional>

#include "dorsk/base/file.h"
#include "dorsk/base/thread.h"

namespace dorsk::platform {

/// Lets a second start of the application hand its business to the one that is running. Only
/// processes of the same user are heard or told.
class SingleInstance {
 public:
  /// Claims `name`. When a running process holds it, gives that one `message` and returns none.
  static std::optional<SingleInstance> claim(std::string_view name, std::string_view message);

  /// Delivers the messages of later starts until the thread is stopped. This must outlive it.
  [[nodiscard]] Thread listen(std::function<void(std::string)> on_message) const;

 private:
  explicit SingleInstance(File socket) : socket_(std::move(socket)) {}

  File socket_;
};

}  // namespace dorsk::platform
