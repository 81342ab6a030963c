#pragma once

#include <functional>
#include <memory>

#include "dorsk/base/channel.h"
#include "dorsk/core/audio.h"

namespace dorsk::speech {

/// The system's own recogniser, for one session in one locale. One thread makes these calls, each
/// once and in this order.
class Analyzer {
 public:
  /// A volatile result stands until the next result replaces it; a final one stays.
  using ResultSink = std::function<void(const std::string& text, bool is_final)>;

  virtual ~Analyzer() = default;

  /// Fetches what the locale needs, unless it is there already.
  virtual Result<> install_assets(std::stop_token stop) = 0;
  /// The rate of the mono audio that it wants.
  virtual std::uint32_t sample_rate() const = 0;
  /// Returns when `input` is closed and all of it has been recognised, or on a stop request.
  virtual Result<> analyze(Channel<Samples>& input, const ResultSink& report,
                           std::stop_token stop) = 0;
};

/// Takes an identifier such as "en-US", or an empty one when the system names no language.
using AnalyzerFactory = std::function<std::unique_ptr<Analyzer>(const std::string& locale)>;

}  // namespace dorsk::speech
