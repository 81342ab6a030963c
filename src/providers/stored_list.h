#pragma once

#include "dorsk/base/guarded.h"
#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"

namespace dorsk::providers {

/// A list of records that a settings file mirrors. Safe to call from any thread.
template <class Record>
class StoredList {
 public:
  using Records = std::vector<Record>;

  /// `what` names the list in the log.
  StoredList(Path path, const char* what)
      : path_(std::move(path)),
        what_(what),
        records_(read_json_setting<Records>(path_).value_or(Records())) {}

  Records get() const { return records_.get(); }

  /// Stores the list unless `edit` fails. What cannot be stored still holds for this run.
  Result<> change(const std::function<Result<>(Records&)>& edit) {
    const auto records = records_.lock();
    TRY(edit(*records));
    if (const auto stored = write_file_atomically(path_, Json(*records).dump_pretty()); !stored) {
      kAppLog.error("dorsk: could not persist {}: {}", what_, stored.error().message());
    }
    return {};
  }

  /// Whether there was such a record.
  bool remove_if(const std::function<bool(const Record&)>& matches) {
    bool removed = false;
    (void)change([&](Records& records) {
      removed = std::erase_if(records, matches) > 0;
      return Result<>();
    });
    return removed;
  }

 private:
  Path path_;
  const char* what_;
  Guarded<Records> records_;
};

}  // namespace dorsk::providers
