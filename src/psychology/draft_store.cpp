/*
 * Keeps each draft as one sealed file and holds in memory those the disk refused. write records
 * the sealed bytes in unwritten_ first and drops them once the file is written, so ids and read
 * consult that map before the folder, and retry_writes goes through it again.
 */
#include "psychology/draft_store.h"

#include "dorsk/base/text.h"
#include "psychology/draft_key.h"

namespace dorsk::psychology {
namespace {

constexpr std::string_view kMagic = "PSY1";
constexpr std::string_view kExtension = ".psy1";

}  // namespace

std::string seal_draft(const SealingKey& key, const DraftBody& draft) {
  return std::string(kMagic) + key.seal(to_json(draft).dump());
}

std::optional<DraftBody> open_sealed_draft(const SealingKey& key, std::string_view bytes) {
  // A wrong prefix, a wrong key and JSON that does not parse all give the same empty result, which
  // read reports as Damaged.
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  const auto plaintext = key.open(bytes.substr(kMagic.size()));
  if (!plaintext) return std::nullopt;
  auto draft = parse_json_as<DraftBody>(*plaintext);
  if (!draft) return std::nullopt;
  return std::move(*draft);
}

DraftStore::DraftStore(Path dir) : dir_(std::move(dir)) {}

IoResult<std::vector<std::string>> DraftStore::ids() const {
  std::vector<std::string> ids;
  ids.reserve(unwritten_.size());
  for (const auto& [id, bytes] : unwritten_) ids.push_back(id);
  auto entries = list_folder(dir_);
  // No folder yet means no files, so the drafts held in memory are still listed; other errors go
  // to the caller.
  if (!entries && entries.error() == std::errc::no_such_file_or_directory) return ids;
  for (const Path& entry : TRY(std::move(entries))) {
    const std::string name = entry.filename();
    if (!is_valid_utf8(name) || !name.ends_with(kExtension)) continue;
    std::string id = name.substr(0, name.size() - kExtension.size());
    if (!unwritten_.contains(id)) ids.push_back(std::move(id));
  }
  return ids;
}

Result<DraftBody, DraftFault> DraftStore::read(const SealingKey& key, const std::string& id) const {
  // The copy in memory is newer than a file whose replacement was refused, so it comes first.
  const auto bytes = unwritten_.contains(id) ? unwritten_.at(id) : read_file(path_of(id));
  if (!bytes) return fail(DraftFault::Unreadable);
  auto draft = open_sealed_draft(key, *bytes);
  if (!draft) return fail(DraftFault::Damaged);
  return std::move(*draft);
}

Result<> DraftStore::write(const SealingKey& key, const DraftBody& draft) {
  // The reference stays valid during the write because a std::map does not move its elements. On
  // failure TRY returns before the erase, which leaves the entry for retry_writes.
  const std::string& bytes = unwritten_[draft.draft_id] = seal_draft(key, draft);
  TRY(write_sealed(draft.draft_id, bytes).map_error(io_error_text));
  unwritten_.erase(draft.draft_id);
  return {};
}

void DraftStore::retry_writes() {
  std::erase_if(unwritten_, [this](const auto& held) {
    return write_sealed(held.first, held.second).has_value();
  });
}

Result<> DraftStore::remove(const std::string& id) {
  // The file goes first: if that fails, a held copy stays too and the call can be repeated.
  TRY(remove_file(path_of(id)).map_error(io_error_text));
  unwritten_.erase(id);
  return {};
}

void DraftStore::remove_leftovers() const {
  // Keeps another running program from taking a write in progress for a leftover.
  const auto lock = lock_draft_folder(dir_);
  if (!lock) return;
  for (const Path& entry : list_folder(dir_).value_or(std::vector<Path>())) {
    const std::string name = entry.filename();
    if (name.starts_with('.') && name.ends_with(".tmp")) (void)remove_file(entry);
  }
}

IoResult<> DraftStore::write_sealed(const std::string& id, std::string_view bytes) const {
  // lock_draft_folder opens the folder, so it has to exist by then.
  TRY(create_folder(dir_));
  const auto lock =
      lock_draft_folder(dir_);  // A file system without locks must not cost the draft.
  return write_file_atomically(path_of(id), bytes);
}

Path DraftStore::path_of(const std::string& id) const {
  return dir_ / (id + std::string(kExtension));
}

}  // namespace dorsk::psychology
