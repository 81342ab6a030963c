#pragma once

#include "dorsk/base/file.h"
#include "dorsk/library/export.h"

namespace dorsk::notes {

/// Writes a transcript in the named format straight to `dest`, which may be any writable file.
Result<> export_transcript(const Transcript& segments, std::string_view format, const Path& dest,
                           const library::MarkdownMetaInput& meta);

}  // namespace dorsk::notes
