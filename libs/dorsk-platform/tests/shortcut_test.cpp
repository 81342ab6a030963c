/*
 * Checks that parse_shortcut accepts modifiers followed by one key, whatever the case and spacing,
 * and rejects everything else it is given here.
 */
#include "dorsk/platform/shortcut.h"

#include "dorsk/testing/testing.h"

namespace dorsk::platform {
namespace {

TEST(ParseShortcut, ReadsModifiersThenOneKey) {
  const Shortcut dictate{.control = true, .shift = true, .key = 'd'};
  EXPECT_EQ(parse_shortcut("CmdOrCtrl+Shift+D"), dictate);
  EXPECT_EQ(parse_shortcut(" shift + CONTROL + KeyD "), dictate);
  EXPECT_EQ(parse_shortcut("Option+Cmd+Space"), (Shortcut{.alt = true, .super = true, .key = ' '}));
  EXPECT_NE(parse_shortcut("F9"), std::nullopt);
  // The last letter takes two bytes in UTF-8, so it does not pass as a single character.
  for (const char* text : {"", "Ctrl", "Ctrl+", "D+Ctrl", "Ctrl+A+B", "Hyper+D", "F25", "Ctrl+Я"}) {
    EXPECT_EQ(parse_shortcut(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace dorsk::platform
