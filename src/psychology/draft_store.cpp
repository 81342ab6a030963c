#include "psychology/draft_store.h"

#include "dorsk/base/text.h"

namespace dorsk::psychology {
namespace {

constexpr const char* kKeychainAccount = "psychology-draft-aead";
constexpr std::string_view kMagic = "PSY1";
constexpr std::string_view kExtension = ".psy1";

}  // namespace

DraftStore::DraftStore(Path dir, std::shared_ptr<platform::Keychain> keychain)
    : dir_(std::move(dir)), keychain_(std::move(keychain)) {}

Result<std::optional<SealingKey>> DraftStore::load_key() const {
  const auto entry = keychain_->read(kKeychainAccount);
  if (!entry) return fail("psychology_key_load: {}", entry.error());
  if (!*entry) return std::nullopt;
  auto key = SealingKey::from_base64(trim(**entry));
  if (!key) return fail("psychology_key_corrupt");
  return key;
}

Result<SealingKey> DraftStore::load_or_create_key() const {
  if (const auto stored = TRY(load_key())) return *stored;
  const SealingKey key = SealingKey::generate();
  if (const auto saved = keychain_->write(kKeychainAccount, key.to_base64()); !saved) {
    return fail("psychology_key_store: {}", saved.error());
  }
  return key;
}

IoResult<std::vector<std::string>> DraftStore::ids() const {
  std::vector<std::string> ids;
  auto entries = list_folder(dir_);
  if (!entries && entries.error() == std::errc::no_such_file_or_directory) return ids;
  for (const Path& entry : TRY(std::move(entries))) {
    const std::string name = entry.filename();
    if (is_valid_utf8(name) && name.ends_with(kExtension)) {
      ids.push_back(name.substr(0, name.size() - kExtension.size()));
    }
  }
  return ids;
}

Result<DraftBody, DraftFault> DraftStore::read(const SealingKey& key, const std::string& id) const {
  const auto bytes = read_file(path_of(id));
  if (!bytes) return fail(DraftFault::Unreadable);
  if (!bytes->starts_with(kMagic)) return fail(DraftFault::Damaged);
  const auto plaintext = key.open(std::string_view(*bytes).substr(kMagic.size()));
  if (!plaintext) return fail(DraftFault::Damaged);
  auto draft = parse_json_as<DraftBody>(*plaintext);
  if (!draft) return fail(DraftFault::Damaged);
  return std::move(*draft);
}

Result<> DraftStore::write(const SealingKey& key, const DraftBody& draft) const {
  TRY(create_folder(dir_).map_error(io_error_text));
  const std::string bytes = std::string(kMagic) + key.seal(to_json(draft).dump());
  return write_file_atomically(path_of(draft.draft_id), bytes).map_error(io_error_text);
}

Result<> DraftStore::remove(const std::string& id) const {
  return remove_file(path_of(id)).map_error(io_error_text);
}

Path DraftStore::path_of(const std::string& id) const {
  return dir_ / (id + std::string(kExtension));
}

}  // namespace dorsk::psychology
