/*
 * Runs real files through the whole decoding path. Most are made on the spot by the ffmpeg
 * program, which must be installed, and some are then cut, joined or patched to bring out a
 * particular edge case. The tests check length, level, offsets and memory use, and that failures
 * come back with the right message.
 */
#include "dorsk/audio/media.h"

#include <cmath>

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "media/track_decoder.h"

namespace dorsk::audio {
namespace {

using testing::error_of;
using testing::must;
using ::testing::StartsWith;

class Media : public ::testing::Test {
 protected:
  /// A tone, encoded by the ffmpeg program with the given output options.
  Path encode(const std::string& name, const std::string& options, double seconds = 2) const {
    // The options follow the tone's input, so they may add another input as well as choose the
    // codec. Nothing is quoted, so they pass through the shell. ffmpeg does not overwrite a file
    // here, so a name can be used once per test.
    const std::string command =
        fmt::format("ffmpeg -nostdin -v error -f lavfi -i sine=440:d={} {} {}", seconds, options,
                    (dir / name).string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(concurrency-mt-unsafe)
    return dir / name;
  }

  static std::vector<AudioFrame> frames_of(const Path& path) {
    std::vector<AudioFrame> frames;
    must(decode_media_file(path, [&](const AudioFrame& frame) {
      // A copy is needed, since the splitter reuses its frame.
      frames.push_back(frame);
      return true;
    }));
    return frames;
  }

  testing::TempDir dir;
};

TEST_F(Media, EveryContainerAndCodecGivesTheTone) {
  const std::pair<const char*, const char*> files[] = {
      {"aac.m4a", ""},
      {"alac.m4a", "-c:a alac"},
      {"pcm.mov", "-c:a pcm_s16be"},
      {"video.mp4", "-f lavfi -i color=s=32x32:d=2 -map 1 -map 0 -c:v mpeg4"},
      {"flac.mkv", "-c:a flac"},
      {"vorbis.webm", "-c:a libvorbis"},
      {"opus.webm", "-c:a libopus"},
      {"vorbis.ogg", ""},
      {"u8.wav", "-c:a pcm_u8"},
      {"s24.wav", "-c:a pcm_s24le -af pan=5.1\\|c0=c0\\|c1=c0\\|c2=c0\\|c3=c0\\|c4=c0\\|c5=c0"},
      {"f64.wav", "-c:a pcm_f64le -ar 8000"},
      {"ima.wav", "-c:a adpcm_ima_wav"},
      {"ms.wav", "-c:a adpcm_ms"},
      {"native.flac", ""},
      {"layer2.mp2", ""},
      {"layer3.mp3", ""},
      {"adts.aac", ""},
      {"misnamed.mp3", "-f wav"},
  };
  for (const auto& [name, options] : files) {
    SCOPED_TRACE(name);
    const SpeechRecording recording = must(decode_speech_recording(encode(name, options)));
    EXPECT_EQ(recording.media.info.name, name);
    // Lossy codecs pad the audio to whole frames, hence the margin.
    EXPECT_NEAR(to_seconds(recording.media.duration), 2, 0.06);
    EXPECT_NEAR(recording.samples.size(), 32000, 1000);
    // ffmpeg's sine has an amplitude of 1/8, which is an RMS level of about -21.1 dB.
    EXPECT_NEAR(testing::level_db(recording.samples), -21.1, 0.7);
  }
}

TEST_F(Media, AShortFileAsksForRoomForItselfWhateverItsHeaderClaims) {
  const Path honest = encode("honest.flac", "-ar 16000");
  // The same two seconds, with a stream header that claims six hours of them.
  std::string flac = must(read_file(honest));
  std::uint64_t info = 0;
  // Reads eight big-endian bytes of the FLAC stream header. The low 36 bits are the total number
  // of samples, and the bits above them hold the rate, channels and sample size.
  for (std::size_t i = 18; i < 26; ++i) info = info << 8 | static_cast<std::uint8_t>(flac[i]);
  // Keeps the upper 28 bits and puts in 345600000 samples, which is six hours at 16 kHz.
  info = (info & ~((std::uint64_t{1} << 36) - 1)) | std::uint64_t{6} * 3600 * 16000;
  for (std::size_t i = 26; i-- > 18; info >>= 8) flac[i] = static_cast<char>(info & 0xFF);
  const Path lying = dir / "lying.flac";
  must(write_file(lying, flac));
  const auto bytes = must(open_byte_source(lying));
  // Makes sure the demuxer really reports the false claim, as otherwise the test would prove
  // nothing.
  ASSERT_EQ(must(Demuxer::open(*bytes, lying))->declared_duration(), 6h);

  // The honest file reserves its 2 s, a 64th and 1 s more, so just over 3 s and below the 4
  // allowed. The other is believed for an hour, which with the margin makes about 60 min 57 s,
  // below 61.
  const std::pair<Path, std::size_t> files[] = {{honest, 4 * kSpeechRate},
                                                {lying, std::size_t{61} * 60 * kSpeechRate}};
  for (const auto& [path, most_room] : files) {
    SCOPED_TRACE(path.filename());
    const Samples samples = must(decode_speech_recording(path)).samples;
    EXPECT_EQ(samples.size(), 2 * kSpeechRate);
    EXPECT_LE(samples.capacity(), most_room);
  }
}

TEST_F(Media, AChangeOfFormatStartsANewFrameAtItsTrueOffset) {
  // Raw AAC repeats its format in every frame header, so two files can simply be joined.
  must(write_file(dir / "joined.aac", must(read_file(encode("a.aac", "-ar 48000 -ac 2", 0.25))) +
                                          must(read_file(encode("b.aac", "-ar 16000", 0.25)))));
  const auto frames = frames_of(dir / "joined.aac");

  // 100 ms of stereo at 48 kHz: 2 * 4800.
  EXPECT_EQ(frames.front().samples.size(), 9600);
  EXPECT_EQ(frames.back().sample_rate, 16000);
  EXPECT_EQ(frames.back().channels, 1);
  Duration offset{};
  for (const AudioFrame& frame : frames) {
    // Each frame must start where the ones before it end, also across the short frame at the
    // change of format. The tolerance is for rounding.
    EXPECT_LT(abs(frame.captured_at - offset), 1us);
    offset += frame_duration(frame);
  }
}

TEST_F(Media, ATruncatedFileGivesWhatItHas) {
  // The m4a needs its index at the front, because the cut would otherwise remove it and leave
  // nothing decodable.
  for (const Path& path : {encode("a.wav", ""), encode("a.mp3", ""), encode("a.mka", "-c:a flac"),
                           encode("a.m4a", "-movflags faststart"), encode("a.flac", "")}) {
    std::filesystem::resize_file(path, file_size(path) * 3 / 4);
    // Three quarters of 2 s are 1.5. Headers and a packet cut in half may cost a little more.
    EXPECT_NEAR(to_seconds(must(decode_speech_recording(path)).media.duration), 1.4, 0.3) << path;
  }
}

TEST_F(Media, AReadFailureIsNotTheEndOfTheFile) {
  // Passes reads on to a real file until told to fail.
  struct FailingDisk final : ByteSource {
    std::uint64_t size() const override { return file->size(); }
    IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
      if (failing) return fail(std::make_error_code(std::errc::io_error));
      return file->read_at(offset, buffer);
    }
    std::unique_ptr<ByteSource> file;
    bool failing = false;
  } disk;
  // Long enough that much of the file is still unread when the first frame arrives.
  disk.file = must(open_byte_source(encode("long.wav", "", 20)));
  const auto demuxer = must(Demuxer::open(disk, "long.wav"));

  // The assignment's value is the sink's answer: true, so decoding goes on and runs into the
  // failing read.
  const auto fail_from_now_on = [&](const AudioFrame&) { return disk.failing = true; };
  EXPECT_EQ(error_of(decode_track(*demuxer, fail_from_now_on)).message,
            "read packet: Input/output error");
}

TEST_F(Media, NotANumberIsSilence) {
  // 0/0 makes every sample NaN, and a float format is needed to carry it into the file.
  const Path path = encode("nan.wav", "-af aeval=0/0 -c:a pcm_f32le");
  EXPECT_THAT(must(decode_speech_recording(path)).samples, ::testing::Each(0));
}

TEST_F(Media, NothingButTheNamedLocalFileIsRead) {
  // A valid recording, so that following either list would succeed and fail the test.
  const Path secret = encode("secret.wav", "");
  must(write_file(dir / "list.wav", "ffconcat version 1.0\nfile secret.wav\n"));
  must(write_file(dir / "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nsecret.wav\n"));

  for (const char* name : {"list.wav", "list.m3u8"}) {
    EXPECT_THAT(error_of(decode_speech_recording(dir / name)).message, StartsWith("probe "));
  }
  // The prefix must be taken as part of a file name that does not exist, not as a protocol for
  // FFmpeg to resolve.
  EXPECT_THAT(error_of(decode_speech_recording("file:" + secret.string())).message,
              StartsWith("open "));
}

TEST_F(Media, AFileNameThatIsNotTextIsCalledMedia) {
  // A lone E9 byte is a letter in Latin-1 but not valid UTF-8.
  const Path latin1 = dir / "caf\xE9.wav";
  std::filesystem::copy_file(encode("a.wav", ""), latin1);
  EXPECT_EQ(must(decode_speech_recording(latin1)).media.info.name, "media");
}

TEST_F(Media, AFileWithoutSoundSaysSo) {
  // Maps only the second input, the picture, so the file has no audio track at all.
  const Path film = encode("film.mp4", "-f lavfi -i color=s=32x32:d=1 -map 1 -c:v mpeg4");
  EXPECT_EQ(error_of(decode_speech_recording(film)).message, "no decodable audio track");
  // Here a track exists but holds no samples, which is found only after decoding and so gives a
  // different message.
  const Path header_only = encode("header.wav", "-t 0");
  EXPECT_EQ(error_of(decode_speech_recording(header_only)).message,
            "no audio decoded from " + header_only.string());
}

}  // namespace
}  // namespace dorsk::audio
