#pragma once

#include <map>

#include "dorsk/base/file.h"

namespace dorsk::sherpa {

/// What an ONNX file says about itself.
struct OnnxSummary {
  std::map<std::string, std::string, std::less<>> metadata;
  /// The last dimension of the first output, where the file declares it as a number.
  std::optional<std::uint64_t> output_width;

  /// Empty when there is no such entry.
  std::string_view entry(std::string_view key) const;
};

/// Steps over the weights, so it takes neither time nor memory. Refuses a file that is cut short
/// or holds no graph.
Result<OnnxSummary> read_onnx_summary(const Path& path);

}  // namespace dorsk::sherpa
