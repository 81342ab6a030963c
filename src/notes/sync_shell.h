#pragma once

#include <map>
#include <set>

#include "notes/current_owner.h"

namespace dorsk::notes {

inline constexpr const char* kAccountChanged = "Аккаунт сменился, повторите действие";

/// Where a transcript comes from.
enum class NoteKind { Live, File };

/// Keeps one library open, knows whose it is, and sees to it that no account reads or receives the
/// notes of another. Safe to call from any thread.
///
/// Locks nest in one order: the switch lock, which pins the open library, then the library's own.
class SyncShell {
  struct OpenLibrary {
    LibraryOwner owner;
    /// None while an empty store in memory stands in for the file. Nobody owns that store, so
    /// nothing is saved into it.
    std::optional<Path> path;

    bool belongs_to(const LibraryOwner& other) const { return path && owner == other; }
  };

 public:
  /// The open library, locked.
  struct [[nodiscard]] Locked {
    Guarded<OpenLibrary>::Guard open;
    library::SharedLibrary::Guard store;
  };

  /// No file is open until the first `switch_library`.
  SyncShell(Path data_dir, std::shared_ptr<const auth::Account> account);

  const Path& data_dir() const { return data_dir_; }
  CurrentOwner& current_owner() { return current_owner_; }

  /// For work that concerns no account in particular, or that keeps switches out by other means.
  library::SharedLibrary& library() { return library_; }
  /// The file that the user's notes are in now.
  Path library_db_path() const;
  bool is_open_for(const LibraryOwner& owner) const;
  /// None unless the open library is the current owner's.
  std::optional<Locked> lock_own_library() const;

  /// Runs `operation(LibraryStore&)`, which gives a `LibraryResult`, in an account's library, be it
  /// the open one or not. Fails with "account_deleted" for an account deleted during this run.
  template <std::invocable<library::LibraryStore&> Operation>
  auto with_account_library(std::string_view account_key, Operation operation)
      -> Result<typename std::invoke_result_t<Operation, library::LibraryStore&>::value_type> {
    const auto open = open_.lock_ignoring_poison();
    const Path path = TRY(account_library_path(data_dir_, account_key));
    if (is_deleted_account(account_key)) return fail("account_deleted");
    return in_library(*open, path, operation);
  }
  /// As `with_account_library`, for any owner, the signed-out user too.
  template <std::invocable<library::LibraryStore&> Operation>
  auto with_owner_library(const LibraryOwner& owner, Operation operation)
      -> Result<typename std::invoke_result_t<Operation, library::LibraryStore&>::value_type> {
    const auto open = open_.lock_ignoring_poison();
    if (is_deleted_owner(owner)) return fail("account_deleted");
    return in_library(*open, library_path(data_dir_, owner), operation);
  }

  /// Call when a recording or transcription begins: its note belongs to whoever was signed in then.
  void set_note_owner(NoteKind kind, LibraryOwner owner);
  /// The kind's owner, or without one the open library's.
  LibraryOwner note_owner(NoteKind kind) const;
  /// Saves into the library of the kind's note owner.
  Result<> save_transcript_note(NoteKind kind, const library::NewNote& note);
  /// For a deleted account it succeeds and writes nothing.
  Result<> save_note_for(const LibraryOwner& owner, const library::NewNote& note);

  /// Set before any thread runs. `listener` must hand its work to another thread.
  void on_change(std::function<void()> listener) { on_change_ = std::move(listener); }
  /// The open library may have notes to embed and to push.
  void announce_change() const;

  /// Opens the owner's library in place of the open one, with the same embedder. False when it is
  /// open already. After a failure the previous library is open again, if that can be done.
  Result<bool> switch_library(const LibraryOwner& owner);

  /// From now on nothing is written for this account.
  void mark_account_deleted(std::string account_key);
  bool is_deleted_account(std::string_view account_key) const;
  bool is_deleted_owner(const LibraryOwner& owner) const;
  /// False when anything is left, as it is of the open library.
  bool remove_account_library(std::string_view account_key);

 private:
  template <class Operation>
  auto in_library(const OpenLibrary& open, const Path& path, Operation operation)
      -> Result<typename std::invoke_result_t<Operation, library::LibraryStore&>::value_type> {
    if (open.path == path) {
      return operation(*library_.lock()).map_error(library::library_error_message);
    }
    library::LibraryStore store = TRY(open_library_at(path));
    return operation(store).map_error(library::library_error_message);
  }

  const Path data_dir_;
  CurrentOwner current_owner_;
  Guarded<OpenLibrary> open_{PoisonText{"switch lock poisoned"}};
  library::SharedLibrary library_;
  Guarded<std::map<NoteKind, LibraryOwner>> note_owners_{PoisonText{"Ошибка блокировки записи"}};
  Guarded<std::set<std::string, std::less<>>> deleted_accounts_;
  std::function<void()> on_change_;
};

}  // namespace dorsk::notes
