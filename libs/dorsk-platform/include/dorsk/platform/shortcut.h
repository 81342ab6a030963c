#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorsk::platform {

/// A key with the modifiers that are held with it.
struct Shortcut {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  unsigned long key = 0;  ///< In the desktop's own numbering.

  bool operator==(const Shortcut&) const = default;
};

/// Reads an accelerator such as "CmdOrCtrl+Shift+D", "Alt+Space" or "F9": modifiers first, then one
/// key, in any letter case.
std::optional<Shortcut> parse_shortcut(std::string_view text);

}  // namespace dorsk::platform
