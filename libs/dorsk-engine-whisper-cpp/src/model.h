#pragma once

#include <whisper.h>

#include "dorsk/base/file.h"
#include "dorsk/base/scope.h"
#include "dorsk/core/error.h"

namespace dorsk::whisper_cpp {

using Context = CHandle<whisper_context, whisper_free>;
/// What one decoding leaves: its segments, its tokens, and the state its sampling goes on from.
using State = CHandle<whisper_state, whisper_free_state>;

/// Fails for a file that is no Whisper model or not all of one. The model comes without a state.
CoreResult<Context> load_model(const Path& path);

}  // namespace dorsk::whisper_cpp
