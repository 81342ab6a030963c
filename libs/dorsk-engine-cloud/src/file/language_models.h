#pragma once

#include "dorsk/cloud/file_engine.h"

// Transcription by asking a multimodal language model.

namespace dorsk::cloud {

CoreResult<std::string> transcribe_gemini(const FileEngineConfig& config, std::string_view wav);
CoreResult<std::string> transcribe_chat_audio(const FileEngineConfig& config, std::string_view wav);

}  // namespace dorsk::cloud
