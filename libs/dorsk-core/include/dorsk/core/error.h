#pragma once

#include <iosfwd>
#include <string>
#include <system_error>

#include "dorsk/base/result.h"

namespace dorsk {

/// The error of the audio, engine and model layers. Its kind tells the caller what to do:
/// `Network` may succeed later, `LoginRequired` needs the user.
struct CoreError {
  enum class Kind { Audio, Engine, Network, LoginRequired, Model, Config, Io };

  Kind kind;
  std::string message;

  CoreError(Kind kind, std::string message = {}) : kind(kind), message(std::move(message)) {}
  /// Implicit, so that `TRY` carries a file error up.
  CoreError(std::error_code io) : kind(Kind::Io), message(io.message()) {}

  bool operator==(const CoreError&) const = default;
};

template <class T = void>
using CoreResult = Result<T, CoreError>;

/// The text for the user, such as "engine: …".
std::string format_core_error(const CoreError& error);
std::ostream& operator<<(std::ostream& out, const CoreError& error);

/// Makes failures of one kind: `return engine_failure("failed (rc={})", code);`
struct CoreFailure {
  CoreError::Kind kind;

  template <class... Args>
  Failure<CoreError> operator()(fmt::format_string<Args...> format, Args&&... args) const {
    return {CoreError(kind, fmt::format(format, std::forward<Args>(args)...))};
  }
};

inline constexpr CoreFailure audio_failure{CoreError::Kind::Audio};
inline constexpr CoreFailure engine_failure{CoreError::Kind::Engine};
inline constexpr CoreFailure network_failure{CoreError::Kind::Network};
inline constexpr CoreFailure model_failure{CoreError::Kind::Model};
inline constexpr CoreFailure config_failure{CoreError::Kind::Config};
inline constexpr CoreFailure io_failure{CoreError::Kind::Io};

}  // namespace dorsk
