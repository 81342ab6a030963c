#pragma once

#include <chrono>
#include <cstdint>

namespace dorsk {

/// A length of time or a position on a timeline. The functions here keep it between zero and its
/// largest value (292 years), whatever comes in from a file, an engine or a server.
using Duration = std::chrono::nanoseconds;

using namespace std::chrono_literals;

/// Rounds to the nanosecond. NaN and negative values give zero.
Duration duration_from_seconds(double seconds);
Duration duration_from_millis(std::uint64_t millis);

double to_seconds(Duration duration);
/// Whole milliseconds, the remainder dropped.
std::uint64_t to_millis(Duration duration);

Duration saturating_add(Duration a, Duration b);
Duration saturating_sub(Duration a, Duration b);

}  // namespace dorsk
