#pragma once

#include "dorsk/core/transcript.h"
#include "file_transcription/listener.h"
#include "file_transcription/mend.h"
#include "file_transcription/speech_under_segments.h"

// A segment whose speech goes on after its words.

namespace dorsk::file_transcription {

/// The speech under `segment` after the middle of its pause, heard alone on its own audio.
CoreResult<Transcript> heard_after_the_pause(Listener& listener, const TranscriptSegment& segment,
                                             const GoingOn& going_on);

/// Whether `after`, the speech after the pause heard alone, says nothing or only the last words
/// of `segment`: those took all its speech.
bool says_only_its_last_words(const TranscriptSegment& segment, const GoingOn& going_on,
                              const Transcript& after);

/// Whether `heard`, decoded alone beside the speech of `segment`, is a saying of its own: several
/// words, and others than the segment's. A word or two heard alone at a segment's edge may be the
/// end of the saying before it, or made up.
bool another_saying_than(const TranscriptSegment& segment, std::string_view heard);

/// What stays of the segment whose speech goes on after a pause, as `going_on` tells, among
/// `segments`; and of the next one too where `next_is_free`, no other mend replacing it. Where
/// that speech runs on into the next segment, it is heard with that one's words. Otherwise the
/// speech after the pause is heard alone first, for it is mostly the shorter: where it says only
/// the segment's last words, those took all its speech after the pause, and it is parted there;
/// where it says other words with which the next segment begins, they are that one's, and the
/// next begins there. Otherwise the speech before the pause is heard alone too, and the segment's
/// words stay on the side that says all of them; before the pause where the speech there says
/// nearly their letters and the speech after is another saying; or after it where the speech there
/// begins with them and the speech before says other words. The other side keeps what was heard
/// there. Where neither does, its words go on over the pause, and it stays: alone, a model may hear
/// the rest of a sentence as other words, or make some up.
CoreResult<Mend> parted_after_its_words(Listener& listener, const Transcript& segments,
                                        const GoingOn& going_on, bool next_is_free);

}  // namespace dorsk::file_transcription
