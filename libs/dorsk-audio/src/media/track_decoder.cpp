/*
 * Pulls packets from the demuxer, decodes them, converts each buffer to interleaved floats and
 * pushes these into a FrameSplitter, which feeds the sink. Sample rate and channel count pass
 * through unchanged. The loop ends when the sink has had enough, at the end of the track or on an
 * error.
 */
#include "media/track_decoder.h"

#include <algorithm>
#include <cmath>

namespace dorsk::audio {
namespace {

/// Turns decoded buffers of any sample type and layout into interleaved floats.
class SampleConverter {
 public:
  /// Valid until the next call.
  CoreResult<SampleView> convert(AVFrame& buffer) {
    const int channels = buffer.ch_layout.nb_channels;
    // Only a new sample type or channel count needs a new context. A new rate does not, since the
    // context works with a nominal one.
    if (buffer.format != format_ || channels != channels_) TRY(configure(buffer));
    // 1024 samples per channel in stereo need 2048 floats.
    samples_.resize(static_cast<std::size_t>(buffer.nb_samples) * channels);
    // Interleaved output is a single plane, so one pointer is enough, while planar input brings
    // one pointer per channel.
    auto* out = reinterpret_cast<std::uint8_t*>(samples_.data());
    const int status =
        swr_convert(context_.get(), &out, buffer.nb_samples,
                    const_cast<const std::uint8_t**>(buffer.extended_data), buffer.nb_samples);
    if (status < 0) return audio_failure("decode: {}", av_error_text(status));
    // Integer samples cannot turn into NaN or infinity, so they skip the scan.
    if (is_floating_point()) silence_non_finite();
    return samples_;
  }

 private:
  CoreResult<> configure(AVFrame& buffer) {
    constexpr int kAnyRate = 48000;  // The same on both sides: only the sample type changes.
    format_ = static_cast<AVSampleFormat>(buffer.format);
    channels_ = buffer.ch_layout.nb_channels;
    SwrContext* context = nullptr;
    int status = swr_alloc_set_opts2(&context, &buffer.ch_layout, AV_SAMPLE_FMT_FLT, kAnyRate,
                                     &buffer.ch_layout, format_, kAnyRate, 0, nullptr);
    // Taken over before the status is looked at, so that the context is freed on the failing paths
    // too.
    context_.reset(context);
    if (status >= 0) status = swr_init(context);
    if (status < 0) return audio_failure("decode: {}", av_error_text(status));
    return {};
  }

  bool is_floating_point() const {
    // Maps planar types to their packed twins, so that planar float and double are recognised as
    // well.
    const AVSampleFormat type = av_get_packed_sample_fmt(format_);
    return type == AV_SAMPLE_FMT_FLT || type == AV_SAMPLE_FMT_DBL;
  }

  /// One NaN would spread through every filter after it.
  void silence_non_finite() {
    std::ranges::replace_if(
        samples_, [](float sample) { return !std::isfinite(sample); }, 0.0F);
  }

  AvHandle<SwrContext, swr_free> context_;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int channels_ = 0;
  Samples samples_;
};

class TrackDecoder {
 public:
  CoreResult<> open(const AVStream& track) {
    const AVCodec* codec = avcodec_find_decoder(track.codecpar->codec_id);
    if (!codec) {
      return audio_failure("unsupported codec: {}", avcodec_get_name(track.codecpar->codec_id));
    }
    context_.reset(avcodec_alloc_context3(codec));
    // The unit of the packets' timestamps belongs to the stream, and the codec parameters do not
    // carry it.
    context_->pkt_timebase = track.time_base;
    // The parameters must be in place before opening, because decoders may need the codec's extra
    // data to start.
    int status = avcodec_parameters_to_context(context_.get(), track.codecpar);
    if (status >= 0) status = avcodec_open2(context_.get(), codec, nullptr);
    if (status < 0) return audio_failure("unsupported codec: {}", av_error_text(status));
    return {};
  }

  /// A null packet drains what the decoder still holds.
  CoreResult<> decode(const AVPacket* packet, FrameSplitter& frames) {
    int status = avcodec_send_packet(context_.get(), packet);
    // One packet may give no buffer, one or several. The loop ends on a negative status, which in
    // the normal case just says that more input is needed or that the decoder is drained.
    while (status >= 0 && (status = avcodec_receive_frame(context_.get(), buffer_.get())) >= 0) {
      // Zero channels would make the splitter's frame size zero, and its loop would never end.
      if (buffer_->ch_layout.nb_channels <= 0 || buffer_->sample_rate <= 0) continue;
      // push() copies the samples, so the converter may reuse its memory for the next buffer.
      frames.push(TRY(converter_.convert(*buffer_)), buffer_->sample_rate,
                  buffer_->ch_layout.nb_channels);
    }
    // Decoders report a malformed packet under many codes; only these are not the packet's fault.
    if (status == AVERROR(ENOMEM) || status == AVERROR_BUG) {
      return audio_failure("decode: {}", av_error_text(status));
    }
    return {};
  }

 private:
  AvHandle<AVCodecContext, avcodec_free_context> context_;
  AvHandle<AVFrame, av_frame_free> buffer_{av_frame_alloc()};
  SampleConverter converter_;
};

}  // namespace

CoreResult<Duration> decode_track(Demuxer& demuxer, const FrameSink& sink) {
  TrackDecoder decoder;
  TRY(decoder.open(demuxer.track()));
  FrameSplitter frames(sink);
  while (frames.wanted()) {
    // Null marks the end of the track. It is still passed on once, to drain the decoder, before
    // the loop ends.
    const AVPacket* packet = TRY(demuxer.next_packet());
    TRY(decoder.decode(packet, frames));
    if (!packet) break;
  }
  // The last frame is usually incomplete: 2.05 s make 20 full frames and one of 50 ms. Flushing
  // comes before duration(), which counts only what has been flushed.
  frames.flush();
  return frames.duration();
}

}  // namespace dorsk::audio
