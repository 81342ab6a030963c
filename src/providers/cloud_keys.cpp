/*
 * Keeps API keys in memory for lookup and mirrors them to one keychain item as JSON. A change is
 * first noted under `state_`, where `find` sees it at once. `store` then reads the item, lays the
 * pending changes over it, writes it back and lets `commit` settle what is still pending.
 * `writer_` is held throughout a store, `state_` only for the work in memory.
 */
#include "providers/cloud_keys.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/base/text.h"

namespace dorsk::providers {
namespace {

constexpr const char* kKeychainItem = "cloud-keys";

std::string log_store_failure(std::string_view cause) {
  std::string error = fmt::format("could not persist cloud keys: {}", cause);
  kAppLog.error("dorsk: {}", error);
  return error;
}

}  // namespace

CloudKeys::CloudKeys(std::shared_ptr<platform::Keychain> keychain, Path legacy_file)
    : keychain_(std::move(keychain)), legacy_file_(std::move(legacy_file)) {
  {
    // This scope must end before `store`, which locks `state_` again.
    const auto state = state_.lock();
    state->legacy = read_json_setting<KeyMap>(legacy_file_);
    state->keys = state->laid_over({});
  }
  (void)store();  // The legacy file stays, and the next start tries again.
}

std::optional<std::string> CloudKeys::find(const std::string& provider) const {
  const auto state = state_.lock();
  const auto entry = state->keys.find(provider);
  if (entry == state->keys.end() || is_blank(entry->second)) return std::nullopt;
  return entry->second;
}

Result<> CloudKeys::set_cloud_key(const std::string& provider, std::string_view key) {
  change(provider, key);
  return store();
}

void CloudKeys::change(const std::string& provider, std::string_view key) {
  const auto state = state_.lock();
  // A later change to the same provider replaces the pending one, so only the last is written.
  state->unstored[provider] = trim(key);
  state->keys = state->laid_over(std::move(state->keys));
}

CloudKeys::KeyMap CloudKeys::State::laid_over(KeyMap stored) const {
  // `insert` keeps existing entries, so a stored key beats a legacy one, and a pending change
  // beats both: stored {a:1}, legacy {a:2, b:3} and unstored {b:""} give {a:1}.
  if (legacy) stored.insert(legacy->begin(), legacy->end());
  for (const auto& [provider, key] : unstored) {
    stored[provider] = key;
    if (key.empty()) stored.erase(provider);
  }
  return stored;
}

/// Reads before it writes: the keychain may hold keys that could not be read at the start.
Result<> CloudKeys::store() {
  const auto writing = writer_.lock();
  // A snapshot, so that `state_` is free during the keychain calls.
  State written = state_.get();
  const auto secret = keychain_->read(kKeychainItem);
  if (!secret) {
    if (written.legacy || !written.unstored.empty()) log_store_failure(secret.error());
    // Nothing was written or committed, so the changes stay pending.
    return {};
  }
  const KeyMap stored = parse_json_as<KeyMap>(secret->value_or("{}")).value_or(KeyMap());
  written.keys = written.laid_over(stored);
  if (written.keys != stored) {
    if (auto refused = keychain_->write(kKeychainItem, Json(written.keys).dump_pretty());
        !refused) {
      // The empty `State` settles nothing: every change stays pending, over the keys just read.
      commit(stored, {});
      return fail(log_store_failure(refused.error()));
    }
  }
  commit(written.keys, written);
  // Only now does the keychain hold the legacy keys.
  if (written.legacy) (void)remove_file(legacy_file_);
  return {};
}

void CloudKeys::commit(const KeyMap& stored, const State& written) {
  const auto state = state_.lock();
  for (const auto& [provider, key] : written.unstored) {
    // If "k1" was being written while the user set "k2", the values differ and "k2" stays pending.
    if (const auto change = state->unstored.find(provider);
        change != state->unstored.end() && change->second == key) {
      state->unstored.erase(change);
    }
  }
  if (written.legacy) state->legacy.reset();
  state->keys = state->laid_over(stored);
}

std::string key_hint(std::string_view key) {
  key = trim(key);
  const std::size_t length = char_count(key);
  // Twelve characters "abcdefghijkl" give "abc…ijkl", six "abcdef" give "…cdef", and four or fewer
  // give only "…".
  return fmt::format("{}…{}", first_chars(key, length > 8 ? 3 : 0),
                     last_chars(key, length > 4 ? 4 : 0));
}

}  // namespace dorsk::providers
