#include "updater/version.h"

#include "dorsk/testing/testing.h"

namespace dorsk::updater {
namespace {

TEST(Version, FollowsSemanticPrecedence) {
  const std::vector<const char*> ascending = {"0.9.9",      "1.0.0-2",      "1.0.0-10",
                                              "1.0.0-beta", "1.0.0-beta.1", "1.0.0+build-5",
                                              "v1.2.0",     "1.10.0"};
  for (std::size_t a = 0; a < ascending.size(); ++a) {
    for (std::size_t b = 0; b < ascending.size(); ++b) {
      EXPECT_EQ(testing::must(is_newer_version(ascending[a], ascending[b])), a > b)
          << ascending[a] << " and " << ascending[b];
    }
  }
  for (const char* text : {"", "2", "1.2.x", "1.2.3.4"})
    EXPECT_FALSE(is_newer_version(text, "1.0.0"));
}

}  // namespace
}  // namespace dorsk::updater
