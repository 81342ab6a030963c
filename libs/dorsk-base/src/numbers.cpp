/*
 * Parses numbers that must fill the whole text; empty, overflowing or partly numeric input gives
 * no value.
 */
#include "dorsk/base/numbers.h"

#include <charconv>

namespace dorsk {
namespace {

template <class T>
std::optional<T> parse(std::string_view text) {
  // from_chars rejects a leading plus, so one is dropped: "+5" gives 5, while "+-5" keeps it and
  // fails.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse<std::uint64_t>(text); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse<std::int64_t>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse<double>(text); }

}  // namespace dorsk
