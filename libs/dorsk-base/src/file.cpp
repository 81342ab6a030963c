/*
 * Wraps POSIX and std::filesystem calls so that failures come back as error codes. Operations on
 * an open `File` go through `system_call`, which repeats interrupted calls; most operations on a
 * path go through `on_path`. Replacing a file's contents durably takes three steps in order:
 * write, flush the file, then rename it and flush the folder.
 */
#include "dorsk/base/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "dorsk/base/clock.h"
#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk {
namespace {

namespace fs = std::filesystem;

// `call` must report failure as a negative number with the reason in `errno`. It may run several
// times, so it must be repeatable after an interruption.
template <class Call>
auto system_call(Call call) -> IoResult<decltype(call())> {
  for (;;) {
    if (const auto result = call(); result >= 0) return result;
    // `EINTR` means a signal came before anything was done, so the same call is made again.
    if (errno != EINTR) return fail(last_os_error());
  }
}

/// Runs a std::filesystem call that reports through an error code. The system would cut the path
/// at a NUL and so act on another file.
template <class Call>
IoResult<> on_path(const Path& path, Call call) {
  if (contains(path.native(), '\0')) return fail(std::make_error_code(std::errc::invalid_argument));
  std::error_code error;
  call(error);
  if (error) return fail(error);
  return {};
}

int open_flags(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read: return O_RDONLY;
    case File::Mode::Truncate: return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case File::Mode::CreateNew: break;
  }
  // `O_EXCL` makes the open fail if the name exists, so no existing file is overwritten.
  return O_WRONLY | O_CREAT | O_EXCL;
}

// The added "." makes the empty parent of a bare file name mean the current folder.
IoResult<> rename_durably(const Path& from, const Path& to) {
  TRY(rename_path(from, to));
  // The rename has happened, and some file systems cannot flush a folder.
  if (auto folder = File::open(to.parent_path() / ".", File::Mode::Read)) (void)folder->sync();
  return {};
}

}  // namespace

std::error_code last_os_error() { return {errno, std::generic_category()}; }

std::string io_error_text(std::error_code error) { return error.message(); }

IoResult<File> File::open(const Path& path, Mode mode, unsigned permissions) {
  if (contains(path.native(), '\0')) return fail(std::make_error_code(std::errc::invalid_argument));
  // `O_CLOEXEC` keeps the descriptor from leaking into programs that this process starts.
  return File(TRY(system_call(
      [&] { return ::open(path.c_str(), open_flags(mode) | O_CLOEXEC, permissions); })));
}

File::~File() {
  // A negative descriptor means that this object owns no file.
  if (descriptor_ >= 0) ::close(descriptor_);
}

IoResult<std::size_t> File::read(std::span<char> buffer) const {
  return TRY(system_call([&] { return ::read(descriptor_, buffer.data(), buffer.size()); }));
}

IoResult<std::string> File::read_to_end() const {
  std::string bytes;
  // The size is only a hint to save reallocations. The loop reads to the end even if the size is
  // unknown, zero or has changed since.
  bytes.reserve(size().value_or(0));
  std::string block(kFileBlockSize, '\0');
  while (const std::size_t count = TRY(read(block))) bytes.append(block, 0, count);
  return bytes;
}

IoResult<> File::write_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    // One write may take only part of the bytes; the rest goes into the next round.
    bytes.remove_prefix(
        TRY(system_call([&] { return ::write(descriptor_, bytes.data(), bytes.size()); })));
  }
  return {};
}

IoResult<> File::sync() const {
  TRY(system_call([&] { return ::fsync(descriptor_); }));
  return {};
}

IoResult<std::uint64_t> File::size() const {
  struct stat status {};
  TRY(system_call([&] { return ::fstat(descriptor_, &status); }));
  return status.st_size;
}

IoResult<> File::lock(const std::stop_token& stop) const {
  // A blocking flock could not be woken by a stop request.
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    // `EWOULDBLOCK` means that another open file holds the lock, so polling goes on. Other errors,
    // except an interruption, end it.
    if (errno != EWOULDBLOCK && errno != EINTR) return fail(last_os_error());
    // The sleep returns false as soon as a stop is requested, so a waiting caller gives up without
    // sitting out the 20 ms.
    if (!system_clock()->sleep_for(20ms, stop)) {
      return fail(std::make_error_code(std::errc::operation_canceled));
    }
  }
  return {};
}

IoResult<std::string> read_file(const Path& path) {
  return TRY(File::open(path, File::Mode::Read)).read_to_end();
}

IoResult<> write_file(const Path& path, std::string_view bytes) {
  return TRY(File::open(path, File::Mode::Truncate)).write_all(bytes);
}

IoResult<> write_file_atomically(const Path& path, std::string_view bytes, unsigned permissions) {
  // The temporary file sits in the target's folder because a rename replaces a file in one step
  // only within one file system.
  const Path temporary = path.parent_path() / fmt::format(".{}.tmp", to_hex(random_bytes(8)));
  const File file = TRY(File::open(temporary, File::Mode::CreateNew, permissions));
  IoResult<> result = file.write_all(bytes);
  // Flushed before the rename; otherwise a crash could leave the final name on a file whose
  // contents never reached the disk.
  if (result) result = file.sync();
  if (result) result = rename_durably(temporary, path);
  // After a failure the target still has its old contents, unless the rename itself was done, and
  // only the temporary file is cleared away.
  if (!result) (void)remove_file(temporary);
  return result;
}

IoResult<> commit_file(const Path& from, const Path& to) {
  const File file = TRY(File::open(from, File::Mode::Read));
  // Flushes what was written through other descriptors too, since fsync works on the file and not
  // on the handle.
  TRY(file.sync());
  return rename_durably(from, to);
}

bool is_file(const Path& path) {
  bool found = false;
  // A path that cannot be examined counts as no file.
  return on_path(path, [&](auto& error) { found = fs::is_regular_file(path, error); }) && found;
}

bool is_folder(const Path& path) {
  bool found = false;
  return on_path(path, [&](auto& error) { found = fs::is_directory(path, error); }) && found;
}

IoResult<std::uint64_t> size_of_file(const Path& path) {
  std::uint64_t size = 0;
  TRY(on_path(path, [&](auto& error) { size = fs::file_size(path, error); }));
  return size;
}

IoResult<> create_folder(const Path& path) {
  return on_path(path, [&](auto& error) { fs::create_directories(path, error); });
}

IoResult<> rename_path(const Path& from, const Path& to) {
  // The joined path serves only to check both names for a NUL at once. `relative_path` is needed
  // because joining an absolute path would discard `from`.
  return on_path(from / to.relative_path(), [&](auto& error) { fs::rename(from, to, error); });
}

IoResult<> remove_file(const Path& path) {
  return on_path(path, [&](auto& error) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) error = last_os_error();
  });
}

IoResult<> remove_tree(const Path& path) {
  return on_path(path, [&](auto& error) { fs::remove_all(path, error); });
}

IoResult<std::vector<Path>> list_folder(const Path& folder) {
  std::vector<Path> paths;
  TRY(on_path(folder, [&](auto& error) {
    // An error in mid-listing ends the loop, and `TRY` then returns it instead of a partial list.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      paths.push_back(entry->path());
    }
  }));
  // The system lists entries in no set order; sorting makes the result repeatable.
  std::ranges::sort(paths);
  return paths;
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !contains(name, '/') &&
         !contains(name, '\0');
}

}  // namespace dorsk
