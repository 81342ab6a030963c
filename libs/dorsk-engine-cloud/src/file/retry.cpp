/*
 * Repeats a request while a later attempt may turn out better. After each attempt may_pass judges
 * the outcome and cloud_retry_delay sets the wait. The last exchange is handed back as it is,
 * error or not, for the caller to interpret.
 */
#include "file/retry.h"

#include <algorithm>

#include "dorsk/base/environment.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::cloud {
namespace {

constexpr std::uint32_t kDefaultAttempts = 3;
constexpr std::chrono::seconds kLongestWait = 30s;

// Counts all attempts, the first included. An unset or unreadable value, 0, or one beyond 32 bits
// gives the default.
std::uint32_t cloud_retry_attempts() {
  const auto count = parse_u64(env_var("DORSK_CLOUD_RETRY_ATTEMPTS").value_or("")).value_or(0);
  return count > 0 && std::in_range<std::uint32_t>(count) ? count : kDefaultAttempts;
}

bool may_pass(const Exchange& exchange) {
  using enum net::HttpError::Kind;
  if (!exchange) return exchange.error().kind != Invalid && exchange.error().kind != Stopped;
  const int status = exchange->status();
  return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

Duration cloud_retry_delay(const Exchange& exchange, std::uint32_t attempt) {
  const auto asked = exchange ? exchange->header("Retry-After") : std::nullopt;
  // Retry-After may also be a date, which does not parse as a number and leads to the computed
  // wait below.
  if (const auto seconds = parse_u64(trim(asked.value_or("")))) {
    return std::chrono::seconds(std::min<std::uint64_t>(*seconds, kLongestWait.count()));
  }
  // Doubles from 500 ms: 1 s after the second attempt, 2 s after the third; after the seventh, 32
  // s is cut to 30 s. The cap of 10 keeps the shift within an int.
  return std::min<Duration>(500ms * (1 << std::min(attempt - 1, 10U)), kLongestWait);
}

}  // namespace

CoreResult<Exchange> send_with_retries(
    const FileEngineConfig& config, const net::HttpRequest& request,
    const std::function<CoreResult<>(net::HttpRequest&)>& prepare) {
  const std::uint32_t attempts = cloud_retry_attempts();
  for (std::uint32_t attempt = 1;; ++attempt) {
    // A fresh copy each time, so that headers added by `prepare` do not pile up.
    net::HttpRequest prepared = request;
    if (prepare) TRY(prepare(prepared));
    Exchange exchange = config.network.http.send(prepared);
    // The sleep stands last so that no time is spent waiting once the outcome is settled.
    if (attempt >= attempts || !may_pass(exchange) ||
        !config.network.clock->sleep_for(cloud_retry_delay(exchange, attempt), config.use.stop)) {
      return CoreResult<Exchange>(tl::in_place, std::move(exchange));
    }
  }
}

}  // namespace dorsk::cloud
