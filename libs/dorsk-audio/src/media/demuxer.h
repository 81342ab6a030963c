#pragma once

#include "dorsk/core/audio.h"
#include "media/byte_source.h"
#include "media/ffmpeg.h"

namespace dorsk::audio {

/// Hands out the packets of a container's first audio track.
class Demuxer {
 public:
  /// `path` only serves as a hint of the format and in error texts. `bytes` must outlive this.
  static CoreResult<std::unique_ptr<Demuxer>> open(ByteSource& bytes, const Path& path);

  const AVStream& track() const { return *track_; }
  /// What the container claims; zero when it does not say.
  Duration declared_duration() const;

  /// Valid until the next call; nullptr at the end of the file.
  CoreResult<const AVPacket*> next_packet();

 private:
  explicit Demuxer(ByteSource& bytes);

  CoreResult<> probe(const Path& path);
  CoreResult<> choose_track();

  static int read(void* self, std::uint8_t* buffer, int size);
  static std::int64_t seek(void* self, std::int64_t offset, int whence);
  static void free_io(AVIOContext** io);

  ByteSource& bytes_;
  std::uint64_t position_ = 0;
  /// Many demuxers report a failed read as the end of the file, so it is remembered here.
  std::error_code read_error_;
  AvHandle<AVIOContext, free_io> io_;
  AvHandle<AVFormatContext, avformat_close_input> format_;
  AvHandle<AVPacket, av_packet_free> packet_{av_packet_alloc()};
  const AVStream* track_ = nullptr;
};

}  // namespace dorsk::audio
