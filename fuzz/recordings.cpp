#include <unistd.h>

#include <cmath>

#include "dorsk/base/scope.h"
#include "dorsk/core/pcm.h"
#include "dorsk/pipeline/journal.h"
#include "dorsk/pipeline/spool.h"
#include "fuzzing.h"

using namespace dorsk;
using namespace dorsk::pipeline;
using fuzzing::require;

namespace {

void as_manifest(std::string_view bytes, const Path& dir) {
  require(write_file(dir / "recording.json", bytes).has_value());
  const auto manifest = load_recording_manifest(dir);
  if (!manifest) return;
  add_audio_gaps(*manifest, dir, 0);
  require(load_recording_manifest(dir) == manifest);
}

/// Whatever a crash has left, the next append is read back and spoils no whole line before it.
void as_journal(std::string_view bytes, const Path& dir) {
  const auto read_as = [&](std::string_view content) {
    require(write_file(recovered_journal_path(dir), content).has_value());
    return read_recovered_segments(dir).value().segments;
  };
  auto expected = read_as(bytes.substr(0, bytes.rfind('\n') + 1));
  require(read_as(bytes).size() >= expected.size());

  // Longer than the input, so no origin in that can equal it.
  expected.push_back({.origin = std::string(bytes.size() + 1, 'o')});
  require(append_recovered_segment(dir, expected.back()).has_value());
  require(read_recovered_segments(dir).value().segments == expected);
}

void as_chunk(std::string_view bytes) {
  if (const auto name = parse_spool_file_name(bytes)) {
    require(duration_from_millis(name->start_ms) >= Duration());
  }
  for (const float sample : from_pcm16(bytes)) require(std::abs(sample) <= 1);
}

}  // namespace

FUZZ(bytes) {
  // In memory, as every write is flushed.
  const Path root = fmt::format("/dev/shm/fuzz-recordings-{}", ::getpid());
  const ScopeExit clean_up([&] { (void)remove_tree(root); });
  require(create_folder(root / "rec").has_value());
  as_manifest(bytes, root / "rec");
  as_journal(bytes, root / "rec");
  as_chunk(bytes);
}
