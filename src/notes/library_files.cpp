#include "notes/library_files.h"

#include <array>

namespace dorsk::notes {
namespace {

/// The database itself comes last: a move that is cut short is taken up again, instead of leaving
/// the database without the journal that would repair it.
constexpr std::array kFileSuffixes = {"-journal", "-wal", "-shm", ""};

Path with_suffix(Path path, const char* suffix) { return path += suffix; }

IoResult<> move_library_files(const Path& from, const Path& to) {
  for (const char* suffix : kFileSuffixes) {
    const Path file = with_suffix(from, suffix);
    if (is_file(file)) TRY(rename_path(file, with_suffix(to, suffix)));
  }
  return {};
}

}  // namespace

Path library_path(const Path& data_dir, const LibraryOwner& owner) {
  return data_dir / (owner ? auth::library_db_file_name(account_key(*owner)) : "library.db");
}

Result<Path> account_library_path(const Path& data_dir, std::string_view account_key) {
  if (account_key.size() != 16 ||
      account_key.find_first_not_of("0123456789abcdef") != account_key.npos) {
    return fail("invalid account key");
  }
  return data_dir / auth::library_db_file_name(account_key);
}

IoResult<Path> adopt_legacy_library_db(const Path& data_dir, const LibraryOwner& owner) {
  Path target = library_path(data_dir, owner);
  const Path marker = data_dir / "library-adopted";
  if (!owner || is_file(marker)) return target;
  const Path legacy = library_path(data_dir, std::nullopt);
  if (is_file(legacy) && !is_file(target)) TRY(move_library_files(legacy, target));
  TRY(write_file_atomically(marker, ""));
  return target;
}

Result<library::LibraryStore> open_library_at(const Path& path) {
  return library::LibraryStore::open(path).map_error(library::library_error_message);
}

bool remove_library_files(const Path& path) {
  bool removed = true;
  for (const char* suffix : kFileSuffixes) {
    if (!remove_file(with_suffix(path, suffix))) removed = false;
  }
  return removed;
}

}  // namespace dorsk::notes
