/*
 * Splits each segment by speaker on its own, then folds a run back into the one before it unless
 * both name a speaker and the names differ.
 */
#include "file_transcription/speaker_labels.h"

#include "dorsk/core/words.h"

namespace dorsk::file_transcription {
namespace {

void join_runs(TranscriptSegment& first, const TranscriptSegment& next) {
  if (!first.speaker) first.speaker = next.speaker;
  first.end = next.end;
  first.words.insert(first.words.end(), next.words.begin(), next.words.end());
  first.text = text_of_words(first.words);
}

}  // namespace

Transcript label_speakers(Transcript segments, std::span<const SpeakerTurn> turns) {
  Transcript labelled;
  for (TranscriptSegment& segment : segments) {
    Transcript runs = attribute_speakers({std::move(segment)}, turns);
    labelled.push_back(std::move(runs.front()));
    for (TranscriptSegment& run : std::span(runs).subspan(1)) {
      TranscriptSegment& last = labelled.back();
      // Runs labelled A, none, A, B leave two segments: the first three joined under A, then B.
      if (run.speaker && last.speaker && run.speaker != last.speaker) {
        labelled.push_back(std::move(run));
      } else {
        join_runs(last, run);
      }
    }
  }
  return labelled;
}

}  // namespace dorsk::file_transcription
