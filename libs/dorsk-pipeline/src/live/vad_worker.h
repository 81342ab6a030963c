#pragma once

#include "live/chunk_router.h"

namespace dorsk::pipeline {

/// One lane: cuts a source's audio into speech chunks and, while someone speaks, partial windows.
class VadWorker {
 public:
  VadWorker(PipelineInput input, PipelineOptions options, std::shared_ptr<ChunkRouter> router);

  CoreResult<> run(const std::stop_token& stop);

 private:
  void hand_over(std::vector<SpeechChunk> chunks);
  void report_speaking(bool speaking);
  void offer_partial(Duration elapsed);
  std::uint64_t utterance_number();

  PipelineInput input_;
  PipelineOptions options_;
  std::shared_ptr<ChunkRouter> router_;
  std::size_t partial_window_;
  bool was_speaking_ = false;
  std::optional<std::uint64_t> reserved_;  ///< The number of the utterance in progress.
  Duration since_partial_{};
};

}  // namespace dorsk::pipeline
