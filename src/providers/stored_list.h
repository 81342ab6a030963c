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

  /// `what` names the list in errors.
  StoredList(Path path, const char* what)
      : path_(std::move(path)),
        what_(what),
        records_(read_json_setting<Records>(path_).value_or(Records())) {}

  Records get() const { return records_.get(); }

  /// If `edit` fails or its outcome cannot be stored, the list and its file stay as they were.
  Result<> change(const std::function<Result<>(Records&)>& edit) {
    const auto records = records_.lock();
    Records edited = *records;
    TRY(edit(edited));
    if (const auto stored = write_file_atomically(path_, Json(edited).dump_pretty()); !stored) {
      const auto error = fmt::format("could not persist {}: {}", what_, stored.error().message());
      kAppLog.error("dorsk: {}", error);
      return fail(error);
    }
    *records = std::move(edited);
    return {};
  }

  Result<> remove_if(const std::function<bool(const Record&)>& matches) {
    return change([&](Records& records) {
      std::erase_if(records, matches);
      return Result<>();
    });
  }

 private:
  Path path_;
  const char* what_;
  Guarded<Records> records_;
};

}  // namespace dorsk::providers
