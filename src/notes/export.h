#pragma once

#include "notes/sync_shell.h"

namespace dorsk::notes {

/// Writes a transcript in the named format straight to `dest`, which may be any writable file.
Result<> export_transcript(const Transcript& segments, std::string_view format, const Path& dest,
                           const library::MarkdownMetaInput& meta);

/// Likewise for a note of whoever is signed in.
Result<> export_library_note(const SyncShell& shell, std::string_view id, std::string_view format,
                             const Path& dest, std::optional<std::string> date);

}  // namespace dorsk::notes
