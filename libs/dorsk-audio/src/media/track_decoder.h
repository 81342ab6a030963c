#pragma once

#include "media/demuxer.h"
#include "media/frame_splitter.h"

namespace dorsk::audio {

/// Decodes the demuxer's track to its end, or until `sink` has had enough, and gives its length.
CoreResult<Duration> decode_track(Demuxer& demuxer, const FrameSink& sink);

}  // namespace dorsk::audio
