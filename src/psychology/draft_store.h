#pragma once

#include "dorsk/base/file.h"
#include "dorsk/base/sealing.h"
#include "dorsk/platform/keychain.h"
#include "psychology/draft.h"

namespace dorsk::psychology {

enum class DraftFault {
  Unreadable,  ///< Absent, or an I/O error: says nothing about the file's content.
  Damaged,     ///< Read to its end, and not a draft sealed with this key.
};

/// The sealed drafts of every account: one file each, "PSY1" followed by the sealed JSON of its
/// `DraftBody`. Their one key is in the keychain, and is read anew whenever it is needed. The
/// caller serialises the calls and checks the ids.
class DraftStore {
 public:
  DraftStore(Path dir, std::shared_ptr<platform::Keychain> keychain);

  /// None only when the keychain says that it has none.
  Result<std::optional<SealingKey>> load_key() const;
  /// Never replaces a key, not even a corrupt one: that would lose every draft.
  Result<SealingKey> load_or_create_key() const;

  /// Of every file that is named like a draft.
  IoResult<std::vector<std::string>> ids() const;
  Result<DraftBody, DraftFault> read(const SealingKey& key, const std::string& id) const;
  /// All or nothing.
  Result<> write(const SealingKey& key, const DraftBody& draft) const;
  /// Removing what is not there succeeds.
  Result<> remove(const std::string& id) const;

 private:
  Path path_of(const std::string& id) const;

  Path dir_;
  std::shared_ptr<platform::Keychain> keychain_;
};

}  // namespace dorsk::psychology
