/*
 * Checks through parse_request_line which text of a request line is taken as the upload, and which
 * texts are refused as base64.
 */
#include "hosts/request_line.h"

#include "dorsk/testing/testing.h"

namespace dorsk::hosts {
namespace {

using namespace dorsk::testing;

// Puts the members behind a fixed "cmd", so `"id":1` becomes `{"cmd":"c","id":1}`.
Result<commands::CommandRequest> request_with(std::string_view members) {
  return parse_request_line(fmt::format(R"({{"cmd":"c",{}}})", members)).request;
}

TEST(RequestLine, OnlyTheOutermostBodyIsAnUpload) {
  // In turn: spaces around the colon, an escaped slash, brackets and a quote inside a text, "body"
  // as a value, and a body that is null.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"("body" : "YWJj","id":1)", "abc"},
      {R"("body":"Pz8\/")", "???"},
      {R"("id":"\"{[\\","args":{"body":"eA=="},"body":"YWJj")", "abc"},
      {R"("id":"body","x":"YWJj","body":"")", ""},
      {R"("body":null,"YWJj":1)", std::nullopt}};
  for (const auto& [members, body] : cases)
    EXPECT_EQ(must(request_with(members)).body, body) << members;
  EXPECT_EQ(must(request_with(R"("args":{"body":"YWJj"})")).args["body"], "YWJj");
}

TEST(RequestLine, ABodyIsOneWholeBase64Text) {
  // 65534 + 2 characters fill one 64 KiB block of the decoder exactly and give 65536 / 4 * 3 - 2 =
  // 49150 bytes. The "AAAA" added below is valid by itself but starts a second block after
  // padding.
  const std::string padded_block = std::string(65534, 'A') + "==";
  EXPECT_EQ(must(request_with(R"("body":")" + padded_block + '"')).body, std::string(49150, '\0'));
  for (const std::string& body :
       {padded_block + "AAAA", std::string("YWJ"), std::string("YW Jj"), std::string("YWé")}) {
    EXPECT_EQ(error_of(request_with(R"("body":")" + body + '"')),
              "invalid request: `body` must be base64");
  }
  EXPECT_FALSE(request_with(R"("body":"YWJj)"));
  EXPECT_FALSE(request_with("\"body\":\"\xC4\",\"body\":\"YWJj\""));
}

}  // namespace
}  // namespace dorsk::hosts
