/*
 * Turns an error into one line of text, a prefix for its kind and then its message; the stream
 * operator prints the same text.
 */
#include "dorsk/core/error.h"

#include <ostream>

namespace dorsk {

std::string format_core_error(const CoreError& error) {
  switch (error.kind) {
    case CoreError::Kind::Audio: return "audio: " + error.message;
    case CoreError::Kind::Engine: return "engine: " + error.message;
    case CoreError::Kind::Network: return "network: " + error.message;
    // The one kind whose `message` is left out: the user sees only this fixed text.
    case CoreError::Kind::LoginRequired: return "Требуется вход";
    case CoreError::Kind::Model: return "model: " + error.message;
    case CoreError::Kind::Config: return "config: " + error.message;
    case CoreError::Kind::Io: break;
  }
  return "io: " + error.message;
}

std::ostream& operator<<(std::ostream& out, const CoreError& error) {
  return out << format_core_error(error);
}

}  // namespace dorsk
