#pragma once

#include <whisper.h>

#include "dorsk/base/file.h"
#include "dorsk/base/scope.h"
#include "dorsk/core/error.h"

namespace dorsk::whisper_cpp {

using Context = CHandle<whisper_context, whisper_free>;

/// Fails for a file that is no Whisper model or not all of one.
CoreResult<Context> load_model(const Path& path);

}  // namespace dorsk::whisper_cpp
