/*
 * Serves a regular file as bytes readable at any offset, with the size taken once at opening.
 */
#include "media/byte_source.h"

#include <unistd.h>

namespace dorsk::audio {
namespace {

class FileBytes final : public ByteSource {
 public:
  FileBytes(File file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const override { return size_; }

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // A read that starts at or past the recorded size gives 0, even if the file has grown since.
    if (offset >= size_) return 0;
    // An interrupted call is repeated, but a short read is passed on as it is.
    const ssize_t count = TEMP_FAILURE_RETRY(
        ::pread(file_.descriptor(), buffer.data(), buffer.size(), static_cast<off_t>(offset)));
    if (count < 0) return fail(last_os_error());
    return count;
  }

 private:
  File file_;
  std::uint64_t size_;
};

}  // namespace

IoResult<std::unique_ptr<ByteSource>> open_byte_source(const Path& path) {
  // Must come before opening, since opening a pipe that has no writer would block.
  const std::uint64_t size = TRY(size_of_file(path));  // Fails for anything but a regular file.
  File file = TRY(File::open(path, File::Mode::Read));
  return std::make_unique<FileBytes>(std::move(file), size);
}

}  // namespace dorsk::audio
