/*
 * Saving and switching both hold the switch lock on `open_`, so the library cannot be exchanged
 * halfway through a save. A method turns an owner into a path, and `in_library` compares it with
 * the open one: it uses the open store if they match, or else opens the file for that call alone.
 * Thus a note can reach its owner's file whichever library is open.
 */
#include "notes/sync_shell.h"

#include "dorsk/base/log.h"

namespace dorsk::notes {
namespace {

using library::LibraryStore;

LibraryStore stand_in_store() {
  auto store = LibraryStore::open_in_memory();
  if (!store) panic(library_error_message(store.error()));
  return std::move(*store);
}

Result<LibraryStore> open_with_embedder(const Path& path,
                                        const std::shared_ptr<const library::Embedder>& embedder) {
  LibraryStore store = TRY(open_library_at(path));
  if (!embedder) return store;
  // The notes matter more than searching them by meaning.
  if (const auto attached = store.attach_embedder(embedder); !attached) {
    kAppLog.warn("dorsk: cannot attach the embedding model: {}",
                 library_error_message(attached.error()));
  }
  return store;
}

}  // namespace

SyncShell::SyncShell(Path data_dir, std::shared_ptr<const auth::Account> account)
    : data_dir_(std::move(data_dir)),
      current_owner_(data_dir_, std::move(account)),
      library_(stand_in_store(), library::kLibraryPoisoned) {}

Path SyncShell::library_db_path() const {
  if (auto path = open_.lock_ignoring_poison()->path) return *path;
  return library_path(data_dir_, current_owner_.get());
}

bool SyncShell::is_open_for(const LibraryOwner& owner) const {
  return open_.lock_ignoring_poison()->belongs_to(owner);
}

std::optional<SyncShell::Locked> SyncShell::lock_own_library() const {
  // The check under the switch lock decides, and both guards go to the caller, so no switch can
  // come between the check and the use of the store.
  const LibraryOwner signed_in = current_owner_.get();
  auto open = open_.lock_ignoring_poison();
  if (!open->belongs_to(signed_in)) return std::nullopt;
  auto store = library_.lock();
  return Locked{std::move(open), std::move(store)};
}

void SyncShell::set_note_owner(NoteKind kind, LibraryOwner owner) {
  note_owners_.lock()->insert_or_assign(kind, std::move(owner));
}

LibraryOwner SyncShell::note_owner(NoteKind kind) const {
  // Copying the map frees its lock at the end of this line, before the switch lock is taken below.
  const auto owners = *note_owners_.lock_ignoring_poison();
  if (owners.contains(kind)) return owners.at(kind);
  return open_.lock_ignoring_poison()->owner;
}

Result<> SyncShell::save_transcript_note(NoteKind kind, const library::NewNote& note) {
  return save_note_for(note_owner(kind), note);
}

Result<> SyncShell::save_note_for(const LibraryOwner& owner, const library::NewNote& note) {
  auto open = open_.lock_ignoring_poison();
  // `remove_account_library` needs the same switch lock. Once an account is marked, a save that
  // had already passed this check finishes before the removal starts, and a later one stops here.
  if (is_deleted_owner(owner)) return {};
  TRY(in_library(*open, library_path(data_dir_, owner),
                 [&](LibraryStore& store) { return store.save_meeting(note); }));
  const bool into_open_library = open->belongs_to(owner);
  // The listener is called without the switch lock, so it does not hold up other saves and
  // switches.
  open.unlock();
  if (into_open_library) announce_change();
  return {};
}

void SyncShell::announce_change() const {
  if (on_change_) on_change_();
}

Result<bool> SyncShell::switch_library(const LibraryOwner& owner) {
  const auto open = open_.lock();
  if (open->belongs_to(owner)) return false;

  // The file is closed first, as adoption may move it.
  const auto store = library_.lock();
  const auto embedder = store->embedder();
  *store = stand_in_store();
  const std::optional<Path> previous = std::exchange(open->path, std::nullopt);

  const auto open_file = [&](const Path& path) -> Result<> {
    *store = TRY(open_with_embedder(path, embedder));
    open->path = path;
    return {};
  };
  const auto path = adopt_legacy_library_db(data_dir_, owner);
  const Result<> opened =
      path ? open_file(*path)
           : fail("не удалось выбрать базу библиотеки: {}", path.error().message());
  if (opened) {
    // After a failed switch the old owner stays, even with no file open, so `note_owner` still
    // leads to that owner's file.
    open->owner = owner;
    return true;
  }
  const bool rolled_back = previous && open_file(*previous);
  // The stand-in keeps the embedder for the next switch.
  if (!rolled_back && embedder) (void)store->attach_embedder(embedder);
  return fail(opened.error());
}

void SyncShell::mark_account_deleted(std::string account_key) {
  deleted_accounts_.lock_ignoring_poison()->insert(std::move(account_key));
}

bool SyncShell::is_deleted_account(std::string_view account_key) const {
  return deleted_accounts_.lock_ignoring_poison()->contains(account_key);
}

bool SyncShell::is_deleted_owner(const LibraryOwner& owner) const {
  return owner && is_deleted_account(account_key(*owner));
}

bool SyncShell::remove_account_library(std::string_view account_key) {
  const auto open = open_.lock_ignoring_poison();
  const auto path = account_library_path(data_dir_, account_key);
  // The switch lock is held during the removal, so that no switch can open the file meanwhile.
  return path && open->path != *path && remove_library_files(*path);
}

}  // namespace dorsk::notes
