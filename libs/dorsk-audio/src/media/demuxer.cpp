/*
 * Lets FFmpeg read a container through callbacks over a ByteSource and passes on the packets of
 * one audio track. Opening probes the container first and then chooses the track among the streams
 * found; a failure in either step returns no demuxer. After that, asking for a packet makes FFmpeg
 * call read and seek, which share the current position and record the cause of a failed read.
 */
#include "media/demuxer.h"

#include <mutex>

namespace dorsk::audio {
namespace {

/// Playlists and the like are left out: they would make the demuxer open other files or URLs.
constexpr const char* kContainers = "mov,matroska,ogg,wav,flac,mp3,aac";

}  // namespace

// FFmpeg keeps this address for its callbacks, so the object must stay where it was created.
Demuxer::Demuxer(ByteSource& bytes)
    : bytes_(bytes),
      io_(avio_alloc_context(static_cast<std::uint8_t*>(av_malloc(kFileBlockSize)), kFileBlockSize,
                             0, this, read, nullptr, seek)) {}

CoreResult<std::unique_ptr<Demuxer>> Demuxer::open(ByteSource& bytes, const Path& path) {
  static std::once_flag silenced;
  std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);

  std::unique_ptr<Demuxer> demuxer(new Demuxer(bytes));
  TRY(demuxer->probe(path));
  TRY(demuxer->choose_track());
  return demuxer;
}

CoreResult<> Demuxer::probe(const Path& path) {
  AVFormatContext* format = avformat_alloc_context();
  // FFmpeg does not close an I/O context supplied by the caller, so io_ stays its owner.
  format->pb = io_.get();
  format->format_whitelist = av_strdup(kContainers);
  format->protocol_whitelist = av_strdup("none");
  // Only the extension is passed on, to help in guessing the format: talk.ogg becomes media.ogg.
  const std::string hint = "media" + path.extension().string();
  const int status = avformat_open_input(&format, hint.c_str(), nullptr, nullptr);
  // Ownership is taken only now, because a failed open frees the context itself.
  format_.reset(format);  // Null after a failure.
  if (status >= 0) return {};
  const std::string reason = read_error_                 ? read_error_.message()
                             : bytes_.size() == 0        ? "the file is empty"
                             : status == AVERROR(EINVAL) ? "not a supported audio or video file"
                                                         : av_error_text(status);
  return audio_failure("probe {}: {}", path.string(), reason);
}

CoreResult<> Demuxer::choose_track() {
  for (AVStream* stream : std::span(format_->streams, format_->nb_streams)) {
    const AVCodecParameters& codec = *stream->codecpar;
    if (!track_ && codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.codec_id != AV_CODEC_ID_NONE) {
      track_ = stream;
    } else {
      // Lets FFmpeg skip these packets early; next_packet still checks the index in case some come
      // through.
      stream->discard = AVDISCARD_ALL;
    }
  }
  if (!track_) return audio_failure("no decodable audio track");
  return {};
}

// The larger claim wins: a track of 480000 ticks of 1/48000 s lasts 10 s, but a container that
// says 10.02 s prevails.
Duration Demuxer::declared_duration() const {
  // An unknown duration is negative.
  return std::max(
      duration_from_seconds(static_cast<double>(track_->duration) * av_q2d(track_->time_base)),
      duration_from_seconds(static_cast<double>(format_->duration) / AV_TIME_BASE));
}

CoreResult<const AVPacket*> Demuxer::next_packet() {
  for (;;) {
    // Releases the packet handed out last, which is why it is valid only until this call.
    av_packet_unref(packet_.get());
    const int status = av_read_frame(format_.get(), packet_.get());
    // Comes before the test for the end, which would hide the failure. The error is never cleared,
    // so every later call fails too.
    if (read_error_) return audio_failure("read packet: {}", read_error_.message());
    // A file cut short makes some demuxers complain of bad data, but only at its end.
    if (status == AVERROR_EOF || (status < 0 && io_->eof_reached)) return nullptr;
    if (status < 0) return audio_failure("read packet: {}", av_error_text(status));
    if (packet_->stream_index == track_->index && packet_->size > 0) return packet_.get();
  }
}

int Demuxer::read(void* self, std::uint8_t* buffer, int size) {
  auto& demuxer = *static_cast<Demuxer*>(self);
  const auto count = demuxer.bytes_.read_at(demuxer.position_, std::span(buffer, size));
  if (!count) {
    demuxer.read_error_ = count.error();
    return AVERROR(EIO);
  }
  demuxer.position_ += *count;
  // FFmpeg expects its own end code here, not a count of 0.
  return *count == 0 ? AVERROR_EOF : static_cast<int>(*count);
}

std::int64_t Demuxer::seek(void* self, std::int64_t offset, int whence) {
  auto& demuxer = *static_cast<Demuxer*>(self);
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(demuxer.bytes_.size());
  // Only absolute positions are taken. One past the end is accepted, and the next read then
  // reports the end.
  if (whence != SEEK_SET || offset < 0) return AVERROR(EINVAL);
  demuxer.position_ = offset;
  return offset;
}

// FFmpeg may have replaced the buffer it was given, so the one now in the context is freed, and
// first, because freeing the context does not free it.
void Demuxer::free_io(AVIOContext** io) {
  av_free((*io)->buffer);
  avio_context_free(io);
}

}  // namespace dorsk::audio
