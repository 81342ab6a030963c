/*
 * Stores speech chunks as PCM files in a folder per recording, next to that recording's manifest.
 * Each write first makes sure that the folder belongs to this recording, then checks the space
 * used, and only then writes the file. The file name carries all that is known of the chunk
 * besides its samples, and its leading number goes on from the files found when the spool was
 * opened.
 */
#include "dorsk/pipeline/spool.h"

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "dorsk/core/pcm.h"

namespace dorsk::pipeline {
namespace {

constexpr std::string_view kExtension = ".pcm";

/// What cannot be examined counts as empty.
std::uint64_t bytes_under(const Path& folder) {
  std::uint64_t total = 0;
  for (const Path& entry : list_folder(folder).value_or(std::vector<Path>())) {
    std::error_code ignored;
    // The status is that of a link itself, so a link to a folder is not followed and cannot lead
    // the count in circles.
    const bool nested = std::filesystem::is_directory(symlink_status(entry, ignored));
    total += nested ? bytes_under(entry) : size_of_file(entry).value_or(0);
  }
  return total;
}

Failure<SpoolWriteError> write_failure(std::string_view cause) {
  return {{SpoolWriteError::Kind::Write, fmt::format("audio buffer write failed: {}", cause)}};
}

}  // namespace

// For example, "00000001-mic-200-1.pcm" is file 1, from the microphone, starting at 200 ms, with
// sequence number 1. A name that departs from this form gives nothing.
std::optional<SpoolFileName> parse_spool_file_name(std::string_view name) {
  if (!name.ends_with(kExtension)) return std::nullopt;
  name.remove_suffix(kExtension.size());
  const auto fields = split(name, '-');
  if (fields.size() != 4) return std::nullopt;
  const auto number = parse_u64(fields[0]);
  const auto kind = parse_source_name(fields[1]);
  const auto start_ms = parse_u64(fields[2]);
  const auto seq = parse_u64(fields[3]);
  if (!number || !kind || !start_ms || !seq) return std::nullopt;
  return SpoolFileName{*number, *kind, *start_ms, *seq};
}

std::vector<Path> list_spool_files(const Path& dir) {
  auto files = list_folder(dir).value_or(std::vector<Path>());
  std::erase_if(files, [](const Path& file) { return file.extension() != kExtension; });
  return files;
}

AudioSink::AudioSink(const Path& root, RecordingManifest manifest, std::uint64_t max_bytes)
    : manifest_(std::move(manifest)), dir_(root / manifest_.recording_id), max_bytes_(max_bytes) {}

Result<AudioSink> AudioSink::open_spool(const Path& root, RecordingManifest manifest,
                                        std::uint64_t max_bytes) {
  AudioSink sink(root, std::move(manifest), max_bytes);
  TRY(sink.prepare_spool_dir());
  for (const Path& file : list_spool_files(sink.dir_)) {
    if (const auto name = parse_spool_file_name(file.filename().string())) {
      // With files 0 and 4 present the next is 5; gaps are not filled, so a new file sorts after
      // the older ones.
      sink.next_chunk_ = std::max(sink.next_chunk_, name->number + 1);
    }
  }
  return sink;
}

Result<> AudioSink::prepare_spool_dir() const {
  const File lock = TRY(lock_manifests(dir_));
  // An existing folder is used only if its manifest names the same recording; it is not
  // overwritten.
  if (is_folder(dir_)) {
    TRY(read_recording_manifest(manifest_, dir_));
    return {};
  }
  TRY(create_folder(dir_).map_error(io_error_text));
  auto written = write_recording_manifest(manifest_, dir_);
  if (!written) (void)remove_tree(dir_);  // Without a manifest it would refuse every later write.
  return written;
}

void AudioSink::note_gap() const { add_audio_gaps(manifest_, dir_, 1); }

Result<void, SpoolWriteError> AudioSink::write_chunk(SourceKind kind, const SpeechChunk& chunk,
                                                     std::uint64_t seq) {
  const std::string pcm = to_pcm16(chunk.samples);
  // Repeated for each chunk, since the folder may have been removed after the last one.
  if (const auto ready = prepare_spool_dir(); !ready) return write_failure(ready.error());
  // The limit covers the whole root, with other recordings and the manifests. Filling it exactly
  // is allowed.
  if (max_bytes_ < pcm.size() + bytes_under(dir_.parent_path())) {
    return fail(SpoolWriteError{SpoolWriteError::Kind::Full, "audio buffer is full"});
  }
  // The zeros in front make names sort as text in the order of writing, up to eight digits.
  const std::string name = fmt::format("{:08}-{}-{}-{}{}", next_chunk_, source_name(kind),
                                       to_millis(chunk.start), seq, kExtension);
  if (const auto written = write_file_atomically(dir_ / name, pcm); !written) {
    return write_failure(io_error_text(written.error()));
  }
  // Counted only after a successful write, so a failed one leaves no hole in the numbers.
  ++next_chunk_;
  return {};
}

std::size_t AudioSink::chunk_count() const { return list_spool_files(dir_).size(); }

}  // namespace dorsk::pipeline
