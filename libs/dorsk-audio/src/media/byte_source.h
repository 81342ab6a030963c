#pragma once

#include <memory>

#include "dorsk/base/file.h"

namespace dorsk::audio {

/// The bytes of a media file. The demuxer gets these instead of a name, so it can open nothing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  /// The number of bytes read; 0 at or after the end.
  virtual IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
};

/// Only a regular file will do: a pipe or a device could block for ever.
IoResult<std::unique_ptr<ByteSource>> open_byte_source(const Path& path);

}  // namespace dorsk::audio
