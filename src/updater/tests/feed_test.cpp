#include <sys/utsname.h>

#include "dorsk/testing/testing.h"
#include "updater/feed.h"

namespace dorsk::updater {
namespace {

using testing::error_of;
using testing::must;

std::string this_platform() {
  utsname system{};
  ::uname(&system);
  return fmt::format("linux-{}", system.machine);
}

/// An answer that offers `version`, with `extra` members at its top.
std::string answer(std::string_view version, std::string_view extra = "") {
  return fmt::format(
      R"({{"version":"{}","notes":"","pub_date":"2026-01-01T00:00:00Z",{}"platforms":{{"{}":)"
      R"({{"url":"https://example.org/new","signature":"S"}}}}}})",
      version, extra, this_platform());
}

TEST(FeedAnswer, OffersOnlyANewerReleaseAndIsMandatoryOnlyWhenItSaysTrue) {
  const auto release = must(read_feed_answer(answer("v1.10.0", R"("mandatory":true,)"), "1.9.0"));
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.10.0");
  EXPECT_TRUE(release->mandatory);
  EXPECT_EQ(release->url, "https://example.org/new");
  EXPECT_EQ(release->signature, "S");

  for (const char* mandatory : {R"("mandatory":"yes",)", R"("mandatory":1,)", ""}) {
    EXPECT_FALSE(must(read_feed_answer(answer("1.10.0", mandatory), "1.9.0"))->mandatory)
        << mandatory;
  }
  EXPECT_EQ(must(read_feed_answer(answer("1.9.0"), "1.9.0")), std::nullopt);
  EXPECT_EQ(must(read_feed_answer(answer("1.2.0"), "1.9.0")), std::nullopt);
}

TEST(FeedAnswer, TakesAReleaseWithoutPlatformsAndRefusesOneWithoutThisPlatform) {
  const auto plain = must(read_feed_answer(
      R"({"version":"2.0.0","url":"https://example.org/plain","signature":"S"})", "1.9.0"));
  EXPECT_EQ(plain->url, "https://example.org/plain");

  EXPECT_EQ(error_of(read_feed_answer(
                R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
                "1.9.0")),
            fmt::format("the release has no build for {}", this_platform()));
  EXPECT_FALSE(read_feed_answer(R"({"version":"2.0.0","url":"u"})", "1.9.0"));
  EXPECT_FALSE(read_feed_answer(R"({"version":2})", "1.9.0"));
  EXPECT_FALSE(read_feed_answer("<html>", "1.9.0"));
}

}  // namespace
}  // namespace dorsk::updater
