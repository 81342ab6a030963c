/*
 * Pins the text, number and encoding helpers to worked values. The text cases mix characters of
 * one to four bytes, so that counting bytes instead of characters shows at once. Many number cases
 * lie just outside what the type or the syntax allows. The tests share no state.
 */
#include "dorsk/base/text.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/duration.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/numbers.h"
#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

TEST(Text, CountsAndCutsWholeCharacters) {
  EXPECT_EQ(char_count("aя中😀"), 4);
  EXPECT_EQ(first_chars("aя中😀", 2), "aя");
  EXPECT_EQ(last_chars("aя中😀", 2), "中😀");
  EXPECT_EQ(trim("\u00A0\n a b\u3000"), "a b");
  EXPECT_THAT(split_white_space(" раз\u2003два "), ::testing::ElementsAre("раз", "два"));
  EXPECT_EQ(to_lower("БЮДЖЕТ É"), "бюджет é");
}

TEST(Text, TellsInvalidBytesFromAnUnfinishedCharacter) {
  // E4 B8 begins a character of three bytes and gives one replacement. C0 is never valid, and A0
  // may not follow ED, so those three bytes give one each.
  EXPECT_EQ(to_valid_utf8("a\xE4\xB8z\xC0\xED\xA0"), "a\uFFFDz\uFFFD\uFFFD\uFFFD");
  for (const char* bytes : {"\xD1", "a\xE4\xB8", "\xF0\x9F\x98"})
    EXPECT_TRUE(ends_inside_char(bytes));
  // A lone continuation byte and FF are wrong rather than unfinished: no further byte could
  // complete them.
  for (const char* bytes : {"", "я", "\xB8", "\xFF"}) EXPECT_FALSE(ends_inside_char(bytes));
}

TEST(Text, FollowsUnicodesTables) {
  EXPECT_EQ(to_nfd("é\u00C5"), "e\u0301A\u030A");
  EXPECT_EQ(to_nfc("e\u0301\u1100\u1161"), "é\uAC00");
  EXPECT_EQ(to_nfd("\xFFé"), "\uFFFDe\u0301");
  for (const auto& [c, category] : {std::pair{U'a', "Ll"},
                                    {U'\u0301', "Mn"},
                                    {U'¿', "Po"},
                                    {U'\u200B', "Cf"},
                                    {U'\uE000', "Co"},
                                    {char32_t{0x110000}, "Cn"}})
    EXPECT_EQ(general_category(c), category) << static_cast<std::uint32_t>(c);
  // Regional indicators pair up, so the break between two flags depends on what came before.
  EXPECT_THAT(split_graphemes("e\u0301🇩🇪🇫🇷\r\n👩\u200D👧x"),
              ::testing::ElementsAre("e\u0301", "🇩🇪", "🇫🇷", "\r\n", "👩\u200D👧", "x"));
}

TEST(Numbers, ParseWholeTextsOnly) {
  EXPECT_EQ(parse_u64("+8"), 8);
  // The last number is 2 to the power of 64, one more than std::uint64_t holds.
  for (const char* text : {"", "+", "-1", " 1", "1x", "18446744073709551616"}) {
    EXPECT_EQ(parse_u64(text), std::nullopt) << text;
  }
  EXPECT_EQ(parse_i64("+-1"), std::nullopt);
}

TEST(Numbers, ConversionsSaturate) {
  EXPECT_EQ(saturating_cast<std::int16_t>(NAN), 0);
  EXPECT_EQ(saturating_cast<std::int16_t>(1e9), 32767);
  EXPECT_EQ(duration_from_seconds(-1), 0s);
  EXPECT_EQ(duration_from_seconds(INFINITY), Duration::max());
  EXPECT_EQ(duration_from_millis(UINT64_MAX), Duration::max());
  EXPECT_EQ(saturating_add(Duration::max(), 1s), Duration::max());
}

TEST(Encoding, MatchesKnownValues) {
  EXPECT_EQ(to_hex(sha256("abc")).substr(0, 16), "ba7816bf8f01cfea");
  // The bits 111110, 111111 and 1111, the last filled up with two zeros, are 62, 63 and 60,
  // written +, / and 8. The URL-safe alphabet has - and _ for the first two, and the input there
  // carries no padding.
  EXPECT_EQ(to_base64("\xFB\xFF"), "+/8=");
  EXPECT_EQ(from_base64("-_8", Base64::UrlSafe), "\xFB\xFF");
  EXPECT_EQ(from_base64("not base64"), std::nullopt);
  EXPECT_EQ(percent_encode("a/я ~"), "a%2F%D1%8F%20~");
  // Lower-case hex digits are accepted; an escape that is malformed or cut short stays as written.
  EXPECT_EQ(percent_decode("%d1%8F%zz%4"), "я%zz%4");
}

}  // namespace
}  // namespace dorsk
