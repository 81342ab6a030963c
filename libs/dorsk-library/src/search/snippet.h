#pragma once

#include "dorsk/library/note.h"

namespace dorsk::library {

/// The snippet of a hit that has no match to mark.
inline std::string plain_snippet(std::string_view text) { return text_preview(text, 120); }

}  // namespace dorsk::library
