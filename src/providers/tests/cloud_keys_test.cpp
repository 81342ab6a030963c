/*
 * Tests how CloudKeys combines a keychain entry with an older plain file and copes when either
 * fails, and how key_hint shortens a key. The fixture fills both places, and the tests switch the
 * fake keychain's reads or writes off and on between calls.
 */
#include "providers/cloud_keys.h"

#include "dorsk/testing/memory_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::providers {
namespace {

using namespace dorsk::testing;

struct CloudKeysTest : ::testing::Test {
  TempDir dir;
  const Path legacy = dir / "cloud-keys.json";
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();

  CloudKeysTest() {
    // openai is in both places with different values, so a result shows which one won; groq is
    // there to be removed.
    must(keychain->write("cloud-keys", R"({"openai":"stored","groq":"unwanted"})"));
    must(write_file(legacy, R"({"openai":"older","google":"legacy"})"));
  }

  std::string stored() const {
    return must(Json::parse(*must(keychain->read("cloud-keys")))).dump();
  }
};

TEST_F(CloudKeysTest, AKeychainThatCouldNotBeReadLosesNoKey) {
  keychain->reads_fail = true;
  CloudKeys keys(keychain, legacy);
  must(keys.set_cloud_key("qwen", " new "));
  must(keys.set_cloud_key("groq", " "));
  EXPECT_EQ(keys.find("qwen"), "new");
  EXPECT_EQ(keys.find("google"), "legacy");

  keychain->reads_fail = false;
  EXPECT_EQ(stored(), R"({"openai":"stored","groq":"unwanted"})");
  EXPECT_TRUE(is_file(legacy));

  // This first write after reads recover settles what was held back: the keychain's openai beats
  // the file's "older", groq goes, google moves over, and the file is then deleted.
  must(keys.set_cloud_key("speechmatics", "last"));
  EXPECT_EQ(stored(),
            R"({"google":"legacy","openai":"stored","qwen":"new","speechmatics":"last"})");
  EXPECT_EQ(keys.find("openai"), "stored");
  EXPECT_FALSE(is_file(legacy));
}

TEST_F(CloudKeysTest, ARefusedWriteIsAnErrorAndIsMadeUpForByTheNext) {
  must(remove_file(legacy));
  CloudKeys keys(keychain, legacy);
  keychain->writes_fail = true;
  EXPECT_THAT(error_of(keys.set_cloud_key("openai", "new")),
              ::testing::StartsWith("could not persist cloud keys: "));
  EXPECT_EQ(keys.find("openai"), "new");
  EXPECT_EQ(stored(), R"({"openai":"stored","groq":"unwanted"})");

  keychain->writes_fail = false;
  // An empty key means removal. This write also carries the openai value that was refused above.
  must(keys.set_cloud_key("groq", ""));
  EXPECT_EQ(stored(), R"({"openai":"new"})");
}

TEST_F(CloudKeysTest, TheLegacyFileStaysUntilItsKeysAreSafe) {
  keychain->writes_fail = true;
  EXPECT_EQ(CloudKeys(keychain, legacy).find("google"), "legacy");
  EXPECT_TRUE(is_file(legacy));

  keychain->writes_fail = false;
  // Cut off in the middle of a string, so it does not parse; such a file yields no key and is
  // kept.
  must(write_file(legacy, R"({"google":"leg)"));
  EXPECT_EQ(CloudKeys(keychain, legacy).find("google"), std::nullopt);
  EXPECT_TRUE(is_file(legacy));
}

TEST(KeyHint, NeverShowsAWholeKey) {
  // The eight Cyrillic letters take 16 bytes in UTF-8, so that case fails if bytes are counted
  // instead of characters. Blanks around a key are dropped first.
  const std::pair<const char*, const char*> cases[] = {{"ab", "…"},
                                                       {"abcd", "…"},
                                                       {"abcde", "…bcde"},
                                                       {"абвгдежз", "…дежз"},
                                                       {" abcdefghi ", "abc…fghi"}};
  for (const auto& [key, hint] : cases) EXPECT_EQ(key_hint(key), hint);
}

}  // namespace
}  // namespace dorsk::providers
