#include "notes/current_owner.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"

namespace dorsk::notes {
namespace {

struct StoredOwner : auth::AccountIdentity {};

void read_fields(RecordReader& reader, StoredOwner& owner) {
  reader.required("base_url", owner.base_url);
  reader.required("subject", owner.subject);
}

IoResult<> store_owner(const Path& file, const LibraryOwner& owner) {
  if (!owner) return remove_file(file);
  const Json record = Json::object({{"base_url", owner->base_url}, {"subject", owner->subject}});
  return write_file_atomically(file, record.dump());
}

}  // namespace

CurrentOwner::CurrentOwner(const Path& data_dir, std::shared_ptr<const auth::Account> account)
    : file_(data_dir / "library-owner.json"),
      account_(std::move(account)),
      last_seen_(LibraryOwner(read_json_setting<StoredOwner>(file_))) {}

Result<LibraryOwner> CurrentOwner::read() const {
  // Held across the reading, so that a slow reader cannot bring back an earlier owner.
  const auto last_seen = last_seen_.lock_ignoring_poison();
  LibraryOwner owner = TRY(account_->read_account_identity(auth::Reading::Remembered));
  if (owner == *last_seen) return owner;

  *last_seen = owner;
  if (const auto stored = store_owner(file_, owner); !stored) {
    kAppLog.warn("dorsk: cannot record the library's owner: {}", stored.error().message());
  }
  if (on_change_) on_change_();
  return owner;
}

LibraryOwner CurrentOwner::get() const {
  const auto owner = read();
  return owner ? *owner : *last_seen_.lock_ignoring_poison();
}

}  // namespace dorsk::notes
