#pragma once

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"
#include "dorsk/base/sealing.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::psychology {

/// The one key of every sealed draft, in the keychain, read anew whenever it is needed. A call may
/// wait for the user to unlock the keychain, so no caller holds a lock of its own across one.
/// Safe to call from any thread.
class DraftKey {
 public:
  /// `dir` is the drafts' folder, whose lock the programs that share it make their key under.
  DraftKey(Path dir, std::shared_ptr<platform::Keychain> keychain);

  /// None only when the keychain says that it has none.
  Result<std::optional<SealingKey>> load() const;
  /// Never replaces a key, not even a corrupt one: that would lose every draft. Threads and
  /// programs that share the folder make one key between them.
  Result<SealingKey> load_or_create() const;

 private:
  Path dir_;
  std::shared_ptr<platform::Keychain> keychain_;
  /// Makes the threads of this program take turns at making the key where the folder has no lock.
  Guarded<> making_;
};

/// Waits for the lock of the drafts' folder, under which the key is made and a draft's temporary
/// file is written.
IoResult<File> lock_draft_folder(const Path& dir);

}  // namespace dorsk::psychology
