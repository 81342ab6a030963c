#include "updater/version.h"

#include <variant>
#include <vector>

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::updater {
namespace {

/// The members are in the order of their precedence.
struct Version {
  std::vector<std::uint64_t> numbers;
  bool released = true;
  std::vector<std::variant<std::uint64_t, std::string_view>> pre_release;

  auto operator<=>(const Version&) const = default;
};

Result<Version> parse_version(std::string_view whole) {
  std::string_view text = whole.substr(0, whole.find('+'));
  if (text.starts_with('v')) text.remove_prefix(1);
  const std::size_t dash = text.find('-');

  Version version{.released = dash == text.npos};
  const auto numbers = split(text.substr(0, dash), '.');
  for (std::string_view piece : numbers) {
    const auto number = parse_u64(piece);
    if (!number || numbers.size() != 3) return fail("invalid version {}", whole);
    version.numbers.push_back(*number);
  }
  if (version.released) return version;
  for (std::string_view piece : split(text.substr(dash + 1), '.')) {
    if (const auto number = parse_u64(piece)) {
      version.pre_release.emplace_back(*number);
    } else {
      version.pre_release.emplace_back(piece);
    }
  }
  return version;
}

}  // namespace

Result<bool> is_newer_version(std::string_view candidate, std::string_view running) {
  const Version offered = TRY(parse_version(candidate));
  return offered > TRY(parse_version(running));
}

}  // namespace dorsk::updater
