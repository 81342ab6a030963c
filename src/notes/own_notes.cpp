#include "notes/own_notes.h"

#include "dorsk/library/sync_state.h"

namespace dorsk::notes {
namespace {

using library::library_error_message;

Result<> check_basis(const SyncShell::Locked& own, std::string_view id, const SummaryBasis& basis) {
  const LibraryOwner& owner = own.open->owner;
  if (!owner || account_key(*owner) != basis.account) return fail(kAccountChanged);
  const auto generation = TRY(synced_generation(*own.store, id).map_error(library_error_message));
  if (generation != basis.version) return fail("note_changed");
  return {};
}

}  // namespace

Result<std::vector<library::NoteListItem>> list_library_notes(const SyncShell& shell) {
  const auto own = shell.lock_own_library();
  if (!own) return {};
  return own->store->list_notes().map_error(library_error_message);
}

Result<std::optional<library::NoteRecord>> get_library_note(const SyncShell& shell,
                                                            std::string_view id) {
  const auto own = shell.lock_own_library();
  if (!own) return std::nullopt;
  return own->store->load_meeting(id).map_error(library_error_message);
}

Result<library::NoteRecord> load_library_note(const SyncShell& shell, std::string_view id) {
  const auto own = shell.lock_own_library();
  if (!own) return fail(kAccountChanged);
  auto note = TRY(own->store->load_meeting(id).map_error(library_error_message));
  if (!note) return fail("note not found: {}", id);
  return std::move(*note);
}

void read_fields(RecordReader& reader, SummaryBasis& basis) {
  reader.required("account", basis.account);
  reader.required("version", basis.version);
}

Result<bool> set_library_note_summary(const SyncShell& shell, std::string_view id,
                                      const std::optional<std::string>& summary,
                                      const std::optional<library::SummaryFields>& fields,
                                      const std::optional<SummaryBasis>& basis) {
  auto own = shell.lock_own_library();
  if (!own) return fail(kAccountChanged);
  if (basis) TRY(check_basis(*own, id, *basis));
  const bool changed =
      TRY(own->store->set_summary(id, summary, fields).map_error(library_error_message));
  own.reset();
  if (changed) shell.announce_change();
  return changed;
}

}  // namespace dorsk::notes
