#include "models/download_preferences.h"

#include "dorsk/base/thread.h"
#include "dorsk/testing/gated_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::models {
namespace {

using namespace testing;

constexpr const char* kMirror = "https://mirror.test";

DownloadSettingsDto custom_proxy(std::string address) {
  return {"auto", kMirror, "custom", std::move(address)};
}

TEST(DownloadPreferences, SavedSettingsHoldWhileTheKeychainKeepsTheirPasswordWaiting) {
  const TempDir dir;
  const auto keychain = std::make_shared<GatedKeychain>();
  DownloadPreferences preferences(dir / "downloads.json", kMirror, keychain);

  keychain->close();
  Thread saving("save", [&](const std::stop_token&) {
    EXPECT_EQ(
        must(preferences.set_download_settings(custom_proxy("http://ann:secret@proxy.test:8080")))
            .proxy_url,
        "http://ann@proxy.test:8080");
  });
  ASSERT_TRUE(eventually([&] { return keychain->waiting > 0; }));
  EXPECT_EQ(preferences.get_download_settings().proxy_url, "http://ann@proxy.test:8080");
  EXPECT_EQ(preferences.shared()->current().settings.proxy_url,
            "http://ann:secret@proxy.test:8080");

  keychain->open();
  saving.join();
  EXPECT_EQ(must(keychain->items.read("download-proxy")), "http://ann:secret@proxy.test:8080");
  EXPECT_EQ(DownloadPreferences(dir / "downloads.json", kMirror, keychain)
                .shared()
                ->current()
                .settings.proxy_url,
            "http://ann:secret@proxy.test:8080");
}

}  // namespace
}  // namespace dorsk::models
