#pragma once

#include "dorsk/core/transcript.h"
#include "file_transcription/hearing.h"
#include "file_transcription/listener.h"

// A segment that holds the words of sayings on either side of a pause.

namespace dorsk::file_transcription {

/// `segments`, each that holds the words of sayings on either side of a pause parted between
/// them: whichever decoding wrote it, and however it was parted before.
CoreResult<Transcript> parted_between_sayings(Listener& listener, const Transcript& segments,
                                              Duration length, const HearSpeech& hear);

}  // namespace dorsk::file_transcription
