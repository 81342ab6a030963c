#include "dorsk/net/event_stream.h"

#include "dorsk/base/text.h"

namespace dorsk::net {
namespace {

constexpr std::size_t kLongestLine = std::size_t{64} * 1024 * 1024;

Result<> handle_line(std::string_view line,
                     const std::function<Result<>(std::string_view)>& on_data) {
  constexpr std::string_view kData = "data:";
  if (!is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
  if (!line.starts_with(kData)) return {};
  return on_data(trim(line.substr(kData.size())));
}

}  // namespace

Result<> read_event_stream(HttpResponse& response,
                           const std::function<Result<>(std::string_view)>& on_data) {
  std::string line;
  for (;;) {
    std::string_view bytes = TRY(response.read().map_error(&HttpError::message));
    if (bytes.empty()) return handle_line(line, on_data);
    for (std::size_t end = 0; (end = bytes.find('\n')) != bytes.npos;) {
      TRY(handle_line(line.append(bytes.substr(0, end)), on_data));
      line.clear();
      bytes.remove_prefix(end + 1);
    }
    if (line.append(bytes).size() > kLongestLine) return fail("a line of the stream is too long");
  }
}

}  // namespace dorsk::net
