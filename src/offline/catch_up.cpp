/*
 * Takes a recording's chunk files one by one through reading, transcribing and delivery to the
 * notes. `recover` returns a fate when the chunk is finished with, and the loop then deletes the
 * file; it returns an outcome when the chunk must stay, and the loop ends. The engine is built
 * once, for the first chunk that can be read.
 */
#include "offline/catch_up.h"

#include "dorsk/core/pcm.h"
#include "dorsk/pipeline/spool.h"
#include "dorsk/pipeline/window_transcriber.h"

namespace dorsk::offline {
namespace {

enum class ChunkFate { Transcribed, Silent, Lost };

CatchUpOutcome outcome_of(const CoreError& error) {
  if (error.kind == CoreError::Kind::Network) return CatchUpOutcome::NetworkFailure;
  if (error.kind == CoreError::Kind::LoginRequired) return CatchUpOutcome::SignInNeeded;
  return CatchUpOutcome::Stopped;
}

struct ChunkRecovery {
  const SpooledRecording& recording;
  const BatchEngineBuilder& build_engine;
  RecordingNotes& notes;
  std::stop_token stop;
  std::optional<pipeline::WindowTranscriber> transcriber;  ///< Built when a chunk first needs it.

  /// After an error the chunk must stay.
  Result<ChunkFate, CatchUpOutcome> recover(const Path& file) {
    if (stop.stop_requested()) return fail(CatchUpOutcome::Stopped);
    const std::string file_name = file.filename();
    const auto name = pipeline::parse_spool_file_name(file_name);
    const auto pcm = read_file(file);
    // A sample takes two bytes, so a file of 3 bytes, for example, cannot be whole.
    if (!name || !pcm || pcm->size() % 2 != 0) return ChunkFate::Lost;

    if (!transcriber) {
      // A failure to build the engine ends the run whatever its kind, so it costs no chunk.
      transcriber.emplace(TRY(build_engine(recording.manifest, stop).map_error(outcome_of)));
    }
    const SpeechChunk chunk{from_pcm16(*pcm), duration_from_millis(name->start_ms)};
    const auto segment = transcriber->transcribe_window(name->seq, name->kind, chunk, true);
    if (!segment) {
      // A request that the exit has cut short says nothing about the chunk.
      const CatchUpOutcome outcome = outcome_of(segment.error());
      // `Stopped` without a stop request means that this chunk itself failed. It is given up, so
      // that it does not block those after it.
      if (outcome != CatchUpOutcome::Stopped || stop.stop_requested()) return fail(outcome);
      return ChunkFate::Lost;
    }
    if (!*segment) return ChunkFate::Silent;
    if (!notes.deliver_restored_segment(recording.dir, file_name, **segment)) {
      return fail(CatchUpOutcome::Stopped);
    }
    return ChunkFate::Transcribed;
  }
};

}  // namespace

CatchUp catch_up_chunks(const SpooledRecording& recording, const BatchEngineBuilder& build_engine,
                        RecordingNotes& notes, const std::stop_token& stop) {
  ChunkRecovery recovery{recording, build_engine, notes, stop};
  CatchUp done;
  for (const Path& file : pipeline::list_spool_files(recording.dir)) {
    const auto fate = recovery.recover(file);
    // A chunk whose file cannot be removed is not counted, as a later run will meet it again.
    if (!fate || !remove_file(file)) {
      done.outcome = fate ? CatchUpOutcome::Stopped : fate.error();
      break;
    }
    if (*fate == ChunkFate::Transcribed) ++done.transcribed;
    if (*fate == ChunkFate::Lost) ++done.gaps;
  }
  // Also needed after an early end, because the files of the lost chunks are already gone.
  if (done.gaps > 0) add_audio_gaps(recording.manifest, recording.dir, done.gaps);
  return done;
}

}  // namespace dorsk::offline
