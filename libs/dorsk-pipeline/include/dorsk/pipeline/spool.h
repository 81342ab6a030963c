#pragma once

#include "dorsk/core/stages.h"
#include "dorsk/pipeline/manifest.h"

// Speech that cannot be transcribed now waits on disk, one file of 16-bit samples a chunk.

namespace dorsk::pipeline {

/// What a name such as "00000003-system-81250-17.pcm" says.
struct SpoolFileName {
  std::uint64_t number = 0;
  SourceKind kind = SourceKind::Mic;
  std::uint64_t start_ms = 0;
  std::uint64_t seq = 0;

  bool operator==(const SpoolFileName&) const = default;
};

std::optional<SpoolFileName> parse_spool_file_name(std::string_view name);

/// The chunk files of a recording, oldest first; none when the folder cannot be read.
std::vector<Path> list_spool_files(const Path& dir);

struct SpoolWriteError {
  enum class Kind { Full, Write };

  Kind kind;
  std::string text;  ///< For the user.
};

/// The open spool of one recording, used by one thread at a time.
class AudioSink {
 public:
  /// Bounds all recordings under one root together.
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{500} * 1024 * 1024;

  /// Creates the recording's folder, or continues it if it is this recording's.
  static Result<AudioSink> open_spool(const Path& root, RecordingManifest manifest,
                                      std::uint64_t max_bytes = kMaxBytes);

  /// Counts one lost chunk in the manifest.
  void note_gap() const;

  /// The file appears whole or not at all.
  Result<void, SpoolWriteError> write_chunk(SourceKind kind, const SpeechChunk& chunk,
                                            std::uint64_t seq);

  std::size_t chunk_count() const;

 private:
  AudioSink(const Path& root, RecordingManifest manifest, std::uint64_t max_bytes);

  Result<> prepare_spool_dir() const;

  RecordingManifest manifest_;
  Path dir_;
  std::uint64_t max_bytes_;
  std::uint64_t next_chunk_ = 0;
};

}  // namespace dorsk::pipeline
