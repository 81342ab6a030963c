#pragma once

#include "dorsk/core/transcript.h"
#include "file_transcription/hearing.h"
#include "file_transcription/listener.h"

// A segment that begins in a pause.

namespace dorsk::file_transcription {

/// `segments` of a recording `length` long, each that begins in a pause begun with its speech.
CoreResult<Transcript> begun_with_their_speech(Listener& listener, Transcript segments,
                                               Duration length, const HearSpeech& hear);

}  // namespace dorsk::file_transcription
