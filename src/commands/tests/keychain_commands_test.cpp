/*
 * Drives the provider commands through a command table while the keychain is shut, and while it
 * refuses writes. `send` leaves the answer to be collected later with `next_answer`, whereas
 * `call` gives the answer to its own command. The tests compare two views of the same keys: what
 * the commands report at once, and what the keychain's `cloud-keys` item holds, which lags behind
 * until the gate opens.
 */
#include "auth/account.h"
#include "commands/provider_commands.h"
#include "commands/tests/command_client.h"
#include "dorsk/testing/gated_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::commands {
namespace {

using namespace testing;

/// The provider commands over a keychain whose unlock prompt nobody has answered yet.
class KeychainCommands : public ::testing::Test {
 protected:
  // Runs in the initializer of `client`, so `providers` has to be declared above that member.
  CommandTable table() {
    CommandTable commands;
    add_provider_commands(commands, providers);
    return commands;
  }

  void send(const std::string& name, Json args = {}) { client.send(name, std::move(args)); }
  Json call(const std::string& name, Json args = {}) { return client.call(name, std::move(args)); }

  /// Sends a command that the closed keychain holds, and waits until it does.
  void send_held(const std::string& name, Json args) {
    // Counted before sending: a command that got to the keychain first would already be included,
    // and the wait for a higher count would fail.
    const int waiting = keychain->waiting;
    send(name, std::move(args));
    ASSERT_TRUE(eventually([&] { return keychain->waiting > waiting; }));
  }

  // Reduces a provider's row to the two fields about its key, so that one comparison covers both.
  // Null when no row has that id.
  Json key_row(const std::string& provider) {
    const Json rows = call("list_cloud_providers");
    for (const Json& row : rows.items()) {
      if (row["id"] == provider)
        return Json::object({{"set", row["keySet"]}, {"hint", row["keyHint"]}});
    }
    return Json();
  }

  // Reads the store behind the gate, so it works while the keychain is closed and shows only what
  // has been written.
  std::string stored_keys() { return must(keychain->items.read("cloud-keys")).value_or(""); }

  // Declared first and so destroyed last, after the providers and the account that were given its
  // path.
  TempDir dir;
  std::shared_ptr<GatedKeychain> keychain = std::make_shared<GatedKeychain>();
  net::HttpClient http;
  providers::CloudProviders providers{
      dir.path(),
      {http, net::WebSocketClient()},
      keychain,
      std::make_shared<auth::Account>(
          dir.path(), Deployment{.api_url_global = "https://account.test"}, keychain, http)};
  CommandClient client{table()};
};

TEST_F(KeychainCommands, AKeyHoldsAtOnceWhileItsWriteWaitsForTheKeychain) {
  keychain->close();
  send_held("set_cloud_key", Json::object({{"provider", "openai"}, {"key", "sk-first-key"}}));
  send("set_cloud_key", Json::object({{"provider", "groq"}, {"key", "gsk-second"}}));
  // The hint keeps the start `sk-` and the end `-key` of `sk-first-key`.
  EXPECT_EQ(key_row("openai"), Json::object({{"set", true}, {"hint", "sk-…-key"}}));
  EXPECT_EQ(call("cloud_key_set", Json::object({{"provider", "groq"}})), true);
  EXPECT_EQ(stored_keys(), "");

  keychain->open();
  // One null answer for each of the two writes that were left waiting.
  EXPECT_EQ(client.next_answer(), Json());
  EXPECT_EQ(client.next_answer(), Json());
  // Parsed before comparing, so the spacing of the stored text does not matter.
  EXPECT_EQ(must(Json::parse(stored_keys())),
            must(Json::parse(R"({"groq":"gsk-second","openai":"sk-first-key"})")));
}

TEST_F(KeychainCommands, AnEndpointGoesAtOnceAndItsKeyOnceTheKeychainTakesTheRemoval) {
  const Json input = Json::object(
      {{"name", "Local"}, {"baseUrl", "https://local.test"}, {"protocol", "chat"}, {"model", "m"}});
  const Json added = call("add_cloud_endpoint", Json::object({{"input", input}}));
  const std::string id(added.as_string().value());
  EXPECT_EQ(call("set_cloud_key", Json::object({{"provider", id}, {"key", "local-key"}})), Json());

  keychain->close();
  send_held("remove_cloud_endpoint", Json::object({{"id", id}}));
  const Json rows = call("list_cloud_providers");
  // Stands for the endpoint being gone, on the footing that custom rows are listed last.
  EXPECT_EQ(rows.items().back()["custom"], false);
  EXPECT_EQ(call("cloud_key_set", Json::object({{"provider", id}})), false);
  // The stored text still has the id, because the removal is waiting at the gate.
  EXPECT_NE(stored_keys().find(id), std::string::npos);

  keychain->open();
  EXPECT_EQ(client.next_answer(), Json());
  EXPECT_EQ(stored_keys().find(id), std::string::npos);
}

TEST_F(KeychainCommands, AKeyTheKeychainRefusesFailsItsCommandAndStillServes) {
  keychain->items.writes_fail = true;
  const Json refused =
      call("set_cloud_key", Json::object({{"provider", "openai"}, {"key", "sk-refused"}}));
  // Only the prefix is compared; what follows is the reason for the failed write.
  EXPECT_THAT(std::string(refused["error"].as_string().value_or("")),
              ::testing::StartsWith("could not persist cloud keys: "));
  // The refused key still counts as set: it is held in memory though it was not stored.
  EXPECT_EQ(call("cloud_key_set", Json::object({{"provider", "openai"}})), true);
}

}  // namespace
}  // namespace dorsk::commands
