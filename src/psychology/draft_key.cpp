#include "psychology/draft_key.h"

#include "dorsk/base/text.h"

namespace dorsk::psychology {
namespace {

constexpr const char* kKeychainAccount = "psychology-draft-aead";

}  // namespace

DraftKey::DraftKey(Path dir, std::shared_ptr<platform::Keychain> keychain)
    : dir_(std::move(dir)), keychain_(std::move(keychain)) {}

Result<std::optional<SealingKey>> DraftKey::load() const {
  const auto entry = keychain_->read(kKeychainAccount);
  if (!entry) return fail("psychology_key_load: {}", entry.error());
  if (!*entry) return std::nullopt;
  auto key = SealingKey::from_base64(trim(**entry));
  if (!key) return fail("psychology_key_corrupt");
  return key;
}

Result<SealingKey> DraftKey::load_or_create() const {
  if (const auto stored = TRY(load())) return *stored;
  // Another program on the same data folder may be making one at this moment; the key that loses
  // would cost every draft sealed with it.
  const auto turn = making_.lock();
  (void)create_folder(dir_);
  const auto lock = lock_draft_folder(dir_);
  if (const auto stored = TRY(load())) return *stored;
  SealingKey key = SealingKey::generate();
  if (const auto saved = keychain_->write(kKeychainAccount, key.to_base64()); !saved) {
    return fail("psychology_key_store: {}", saved.error());
  }
  return key;
}

IoResult<File> lock_draft_folder(const Path& dir) {
  File folder = TRY(File::open(dir, File::Mode::Read));
  TRY(folder.lock());
  return folder;
}

}  // namespace dorsk::psychology
