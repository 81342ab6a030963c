#pragma once

#include <map>

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::providers {

/// The user's API keys by provider id, all in one keychain item. A change that the keychain does
/// not take still holds for this run, and is stored with the next one that it does take.
/// Safe to call from any thread. Readers never wait for the keychain.
class CloudKeys {
 public:
  /// Reads the keychain. Keys that an earlier installation left in `legacy_file` move into it.
  CloudKeys(std::shared_ptr<platform::Keychain> keychain, Path legacy_file);

  /// None when there is no key, or only a blank one.
  std::optional<std::string> find(const std::string& provider) const;

  /// A blank key removes the provider's. Fails when the keychain refuses the write. One that is
  /// absent or locked is only logged: a desktop without any must still be able to use a key.
  Result<> set_cloud_key(const std::string& provider, std::string_view key);

  // `set_cloud_key` in two steps, for a caller that must not wait for the keychain's prompt.
  // The change holds as soon as `change` returns; `store` writes every change so far, taking
  // turns with other writers, and fails as `set_cloud_key` does.
  void change(const std::string& provider, std::string_view key);
  Result<> store();

 private:
  using KeyMap = std::map<std::string, std::string>;

  struct State {
    KeyMap keys;
    std::optional<KeyMap> legacy;  ///< The legacy file's keys, until it is gone.
    KeyMap unstored;               ///< The user's changes; an empty key is a removal.

    KeyMap laid_over(KeyMap stored) const;
  };

  /// What `store` found in the keychain and wrote back, laid over the changes made meanwhile.
  void commit(const KeyMap& stored, const State& written);

  std::shared_ptr<platform::Keychain> keychain_;
  Path legacy_file_;
  Guarded<> writer_;  ///< Serialises the keychain's reads and writes, so that `state_` need not.
  Guarded<State> state_;
};

/// The only form in which any part of a key is shown.
std::string key_hint(std::string_view key);

}  // namespace dorsk::providers
