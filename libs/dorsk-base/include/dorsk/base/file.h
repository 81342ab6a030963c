#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "dorsk/base/result.h"

// Use these, or the std::filesystem overloads that take an error code: the throwing ones would
// turn a missing file into a panic.

namespace dorsk {

using Path = std::filesystem::path;

template <class T = void>
using IoResult = Result<T, std::error_code>;

inline constexpr std::size_t kFileBlockSize = std::size_t{64} * 1024;

/// `errno` as an error code.
std::error_code last_os_error();
/// The system's text for an error; fits `map_error`.
std::string io_error_text(std::error_code error);

/// Owns a file descriptor. Interrupted calls are repeated.
class File {
 public:
  enum class Mode {
    Read,
    Truncate,   ///< Created or emptied.
    Append,     ///< Created or continued.
    CreateNew,  ///< Fails when the name exists.
  };

  /// A path with a NUL in it is refused. New files get `permissions` less the umask.
  static IoResult<File> open(const Path& path, Mode mode, unsigned permissions = 0666);

  explicit File(int descriptor = -1) : descriptor_(descriptor) {}
  File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  File& operator=(File&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~File();

  int descriptor() const { return descriptor_; }

  /// The number of bytes read; 0 at the end.
  IoResult<std::size_t> read(std::span<char> buffer) const;
  IoResult<std::string> read_to_end() const;
  IoResult<> write_all(std::string_view bytes) const;
  /// Forces what was written onto the storage device.
  IoResult<> sync() const;
  IoResult<std::uint64_t> size() const;

  /// Waits for the exclusive lock on this file or folder, which other threads and processes
  /// contend for through their own `File`. It is held until the file is closed.
  IoResult<> lock(const std::stop_token& stop = {}) const;

 private:
  int descriptor_;
};

IoResult<std::string> read_file(const Path& path);

/// Writes in place; a failure can leave the file cut short.
IoResult<> write_file(const Path& path, std::string_view bytes);

/// Leaves the old content or the new, whatever fails and whenever the power does. The temporary
/// file is hidden and ends in ".tmp".
IoResult<> write_file_atomically(const Path& path, std::string_view bytes,
                                 unsigned permissions = 0666);

/// Flushes the file `from` and renames it over `to`, durably.
IoResult<> commit_file(const Path& from, const Path& to);

// These follow symbolic links; what cannot be examined is not there.
bool is_file(const Path& path);
bool is_folder(const Path& path);
IoResult<std::uint64_t> size_of_file(const Path& path);

/// With its missing parents.
IoResult<> create_folder(const Path& path);
IoResult<> rename_path(const Path& from, const Path& to);
/// A missing file is no failure.
IoResult<> remove_file(const Path& path);
/// With everything in it. Symbolic links are removed, never followed; a missing path is no failure.
IoResult<> remove_tree(const Path& path);
/// The paths of a folder's entries, sorted.
IoResult<std::vector<Path>> list_folder(const Path& folder);

/// Whether `folder / name` stays directly inside `folder`.
bool is_plain_file_name(std::string_view name);

}  // namespace dorsk
