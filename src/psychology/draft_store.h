#pragma once

#include <map>

#include "dorsk/base/file.h"
#include "dorsk/base/sealing.h"
#include "psychology/draft.h"

namespace dorsk::psychology {

enum class DraftFault {
  Unreadable,  ///< Absent, or an I/O error: says nothing about the file's content.
  Damaged,     ///< Read to its end, and not a draft sealed with this key.
};

/// The content of a draft's file: "PSY1" followed by its sealed JSON.
std::string seal_draft(const SealingKey& key, const DraftBody& draft);
std::optional<DraftBody> open_sealed_draft(const SealingKey& key, std::string_view bytes);

/// The sealed drafts of every account, one file each, sealed with the `DraftKey`. The caller
/// serialises the calls and checks the ids.
class DraftStore {
 public:
  explicit DraftStore(Path dir);

  /// Of every file that is named like a draft.
  IoResult<std::vector<std::string>> ids() const;
  Result<DraftBody, DraftFault> read(const SealingKey& key, const std::string& id) const;
  /// All or nothing. A draft that the disk refuses is a failure, yet it is held in memory, sealed,
  /// and the other functions see it.
  Result<> write(const SealingKey& key, const DraftBody& draft);
  /// Offers the disk once more what it has refused.
  void retry_writes();
  /// Removing what is not there succeeds.
  Result<> remove(const std::string& id);
  /// Deletes the temporary files of writes that a crash cut short.
  void remove_leftovers() const;

 private:
  Path path_of(const std::string& id) const;
  IoResult<> write_sealed(const std::string& id, std::string_view bytes) const;

  Path dir_;
  std::map<std::string, std::string> unwritten_;  ///< Sealed, by id.
};

}  // namespace dorsk::psychology
