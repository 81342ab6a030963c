#pragma once

#include "dorsk/cloud/file_engine.h"

// The OpenAI-compatible "/audio/transcriptions".

namespace dorsk::cloud {

/// Whether the model answers with segments and speakers instead of one text.
bool is_diarizing(const FileEngineConfig& config);

CoreResult<std::string> transcribe_openai_plain(const FileEngineConfig& config,
                                                std::string_view wav);

/// Speakers are numbered by their first appearance in this answer.
CoreResult<Transcript> transcribe_openai_diarized(const FileEngineConfig& config,
                                                  std::string_view wav);

/// The same as a stream, reporting how much of the audio's `length` the provider has got through.
CoreResult<Transcript> transcribe_openai_diarized_stream(
    const FileEngineConfig& config, std::string_view wav, Duration length,
    const std::function<void(std::uint32_t)>& progress);

}  // namespace dorsk::cloud
