#pragma once

#include "dorsk/library/export.h"

// The renderers take segments whose texts are trimmed and not empty.

namespace dorsk::library {

std::string render_text(const Transcript& segments);
std::string render_markdown(const Transcript& segments, const ExportContext& context);
std::string render_srt(const Transcript& segments);
std::string render_web_vtt(const Transcript& segments);
std::string render_json(const Transcript& segments, const ExportContext& context);
std::string render_csv(const Transcript& segments, const ExportContext& context);

/// "Speaker 1" for index 0.
std::string speaker_name(std::uint32_t index);
/// "Speaker 1: ", or nothing.
std::string speaker_prefix(std::optional<std::uint32_t> index);
/// "01:02:03"
std::string hours_minutes_seconds(Duration time);
/// None when the text is absent or blank.
std::optional<std::string_view> trimmed(const std::optional<std::string>& text);

}  // namespace dorsk::library
