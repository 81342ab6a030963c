#pragma once

#include "dorsk/base/file.h"
#include "dorsk/core/error.h"

namespace dorsk::whisper_cpp {

/// Walks a ggml Whisper file as the library's loader will, without reading the weights, and fails
/// unless every size, count and type in it is one that loader can take. The loader trusts them
/// all: a wrong dimension makes it allocate without bound or write past its own arrays, and a
/// failed allocation ends the process.
CoreResult<> check_model_layout(const Path& path);

}  // namespace dorsk::whisper_cpp
