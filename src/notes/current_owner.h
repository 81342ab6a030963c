#pragma once

#include "auth/account.h"
#include "notes/library_files.h"

namespace dorsk::notes {

/// Whose notes the user is working on. A keychain that is locked or away signs nobody out: the
/// owner is then whoever was last seen in it, in this run or an earlier one. Safe to call from any
/// thread.
class CurrentOwner {
 public:
  CurrentOwner(const Path& data_dir, std::shared_ptr<const auth::Account> account);

  /// From the session as the account remembers it, so that the library's commands need not wait
  /// for the keychain. Fails while nothing is known and the keychain cannot be read.
  Result<LibraryOwner> read() const;
  LibraryOwner get() const;

  /// `listener` hears when the keychain is found to name someone else than before, be it another
  /// process's doing. Set before any thread runs. It must hand its work to another thread.
  void on_change(std::function<void()> listener) { on_change_ = std::move(listener); }

 private:
  const Path file_;
  std::shared_ptr<const auth::Account> account_;
  Guarded<LibraryOwner> last_seen_;
  std::function<void()> on_change_;
};

}  // namespace dorsk::notes
