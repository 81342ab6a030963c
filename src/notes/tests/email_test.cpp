/*
 * Checks the exact length limits of mailto links, in encoded bytes, from both sides of each cut.
 */
#include "notes/email.h"

#include "dorsk/base/text.h"
#include "dorsk/testing/testing.h"

namespace dorsk::notes {
namespace {

using ::testing::EndsWith;

TEST(Mailto, EncodesWholeCharactersWithinTheBudget) {
  EXPECT_EQ(mailto_encode("a-._~ &я\n\r\n\r"), "a-._~%20%26%D1%8F%0D%0A%0D%0A%0D%0A");
  EXPECT_EQ(mailto_encode_within("abc def", 5), "abc");
  // The letter я takes six bytes as %D1%8F, so with "a" it needs 7 of the 6 allowed. The cut comes
  // before it, and "b" is not taken in its place.
  EXPECT_EQ(mailto_encode_within("aяb", 6), "a");
  EXPECT_EQ(mailto_encode_within("a\r\nb", 7), "a%0D%0A");
  EXPECT_EQ(mailto_encode_within("a", 0), "");
}

TEST(Mailto, ALongNoteIsCutAndSaysSo) {
  const auto link = [](std::string title, std::size_t text_size, std::string tail) {
    return note_email_link({{.title = title, .summary = std::string(text_size, 'x')}}, tail);
  };
  const std::string prefix = "mailto:?subject=T&body=";

  EXPECT_FALSE(link("T", 1800 - prefix.size(), "cut").truncated);
  const EmailLink cut = link("T", 1801 - prefix.size(), "cut");
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.url.size(), 1800);
  EXPECT_THAT(cut.url, EndsWith("x%0D%0A%0D%0Acut"));
  EXPECT_THAT(link("T", 2000, std::string(1900, 'y')).url, ::testing::StartsWith(prefix + "%0D"));

  const std::size_t frame = link("", 1, "").url.size();
  EXPECT_EQ(link(std::string(250, 't'), 1, "").url.size(), frame + 200);
  // The subject holds 900 encoded bytes at most: 150 letters of six bytes, fewer than the 200
  // allowed above.
  EXPECT_EQ(link(to_utf8(std::u32string(250, U'я')), 1, "").url.size(), frame + 900);
}

}  // namespace
}  // namespace dorsk::notes
