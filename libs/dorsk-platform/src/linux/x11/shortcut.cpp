/*
 * Turns a text such as "Ctrl+Shift+D" into a Shortcut, or into nothing if any part is unknown. The
 * text is put in lower case and split at each plus sign. The last part must be a key, which
 * parse_key looks up, and the parts before it must be modifiers from a table.
 */
#include "dorsk/platform/shortcut.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <map>

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::platform {
namespace {

// Maps each name to the flag that it sets. Names must be in lower case, as they are compared with
// lowered text.
const std::map<std::string_view, bool Shortcut::*> kModifiers{
    {"cmdorctrl", &Shortcut::control},
    {"cmdorcontrol", &Shortcut::control},
    {"commandorctrl", &Shortcut::control},
    {"commandorcontrol", &Shortcut::control},
    {"ctrl", &Shortcut::control},
    {"control", &Shortcut::control},
    {"shift", &Shortcut::shift},
    {"alt", &Shortcut::alt},
    {"option", &Shortcut::alt},
    {"super", &Shortcut::super},
    {"meta", &Shortcut::super},
    {"cmd", &Shortcut::super},
    {"command", &Shortcut::super}};

/// Named as a web page's keyboard events name them.
const std::map<std::string_view, KeySym> kNamedKeys{{"space", XK_space},
                                                    {"enter", XK_Return},
                                                    {"tab", XK_Tab},
                                                    {"escape", XK_Escape},
                                                    {"esc", XK_Escape},
                                                    {"backspace", XK_BackSpace},
                                                    {"insert", XK_Insert},
                                                    {"delete", XK_Delete},
                                                    {"home", XK_Home},
                                                    {"end", XK_End},
                                                    {"pageup", XK_Page_Up},
                                                    {"pagedown", XK_Page_Down},
                                                    {"up", XK_Up},
                                                    {"down", XK_Down},
                                                    {"left", XK_Left},
                                                    {"right", XK_Right},
                                                    {"pause", XK_Pause},
                                                    {"scrolllock", XK_Scroll_Lock},
                                                    {"minus", XK_minus},
                                                    {"equal", XK_equal},
                                                    {"printscreen", XK_Print},
                                                    {"comma", XK_comma},
                                                    {"period", XK_period},
                                                    {"semicolon", XK_semicolon},
                                                    {"slash", XK_slash},
                                                    {"backslash", XK_backslash},
                                                    {"quote", XK_apostrophe},
                                                    {"backquote", XK_grave},
                                                    {"bracketleft", XK_bracketleft},
                                                    {"bracketright", XK_bracketright}};

// Expects a trimmed name in lower case. Single characters are tried first, then the table, then
// the function keys, so "f" is the letter and "f5" a function key.
std::optional<KeySym> parse_key(std::string_view name) {
  // Lets the codes of web keyboard events through: "keyd" becomes "d", "digit5" becomes "5" and
  // "arrowup" becomes "up". A bare "key" becomes empty and matches nothing below.
  for (const std::string_view prefix : {"key", "digit", "arrow"}) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  // The printable ASCII characters are their own key symbols.
  if (name.size() == 1 && name[0] > ' ' && name[0] <= '~') return name[0];
  // The prefixes are gone by now, so the arrows stand in the table as "up" and not as "arrowup".
  if (const auto named = kNamedKeys.find(name); named != kNamedKeys.end()) return named->second;
  // Zero stands for every name that is not an F with a number, and the range check below rejects
  // it.
  const std::uint64_t function = name.starts_with('f') ? parse_u64(name.substr(1)).value_or(0) : 0;
  // The symbols from F1 to F24 are consecutive: "f12" gives XK_F1 + 11, which is XK_F12.
  if (function >= 1 && function <= 24) return XK_F1 + function - 1;
  return std::nullopt;
}

}  // namespace

std::optional<Shortcut> parse_shortcut(std::string_view text) {
  // The names are views, so the lowered text must stay alive until the last of them is looked up.
  const std::string lower = to_ascii_lower(text);
  // back() needs at least one part, so split must give one even for an empty text.
  std::vector<std::string_view> names = split(lower, '+');
  // For "ctrl+shift+d" this is "d". For "ctrl+" it is empty, which is no key, so the whole text is
  // rejected.
  const auto key = parse_key(trim(names.back()));
  if (!key) return std::nullopt;
  names.pop_back();

  Shortcut shortcut{.key = *key};
  for (const std::string_view name : names) {
    // In "ctrl+a+b" the key is "b", and "a" fails here because it is no modifier.
    const auto modifier = kModifiers.find(trim(name));
    if (modifier == kModifiers.end()) return std::nullopt;
    // The table entry points to a member, so this sets that flag in shortcut. Naming a modifier
    // twice changes nothing.
    shortcut.*modifier->second = true;
  }
  return shortcut;
}

}  // namespace dorsk::platform
