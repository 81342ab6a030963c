/*
 * Drops the blank segments, trims the others and passes them to the renderer of the chosen format.
 * This is where the renderers' demand on segment texts is met, so callers should come through
 * `render_export`. The helpers at the end are shared between the renderers.
 */
#include "dorsk/base/text.h"
#include "export/formats.h"

namespace dorsk::library {
namespace {

Transcript spoken_segments(const Transcript& segments) {
  Transcript spoken;
  for (const TranscriptSegment& segment : segments) {
    // The new element is a full copy with times, speaker and source; only its text is then
    // replaced by the trimmed one.
    if (!is_blank(segment.text)) spoken.emplace_back(segment).text = trim(segment.text);
  }
  return spoken;
}

}  // namespace

std::optional<ExportFormat> parse_export_format(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  if (lower == "txt" || lower == "text") return ExportFormat::Text;
  if (lower == "srt") return ExportFormat::Srt;
  if (lower == "vtt") return ExportFormat::WebVtt;
  if (lower == "md" || lower == "markdown") return ExportFormat::Markdown;
  if (lower == "json") return ExportFormat::Json;
  if (lower == "csv") return ExportFormat::Csv;
  return std::nullopt;
}

void read_fields(RecordReader& reader, MarkdownMetaInput& meta) {
  reader.optional("title", meta.title);
  reader.optional("date", meta.date);
  reader.optional("language", meta.language);
  reader.optional("scenario", meta.scenario);
  reader.optional("engine", meta.engine);
  reader.optional("summary", meta.summary);
}

std::string render_export(const Transcript& segments, ExportFormat format,
                          const ExportContext& context) {
  const Transcript spoken = spoken_segments(segments);
  switch (format) {
    case ExportFormat::Text: return render_text(spoken);
    case ExportFormat::Srt: return render_srt(spoken);
    case ExportFormat::WebVtt: return render_web_vtt(spoken);
    case ExportFormat::Markdown: return render_markdown(spoken, context);
    case ExportFormat::Json: return render_json(spoken, context);
    // CSV is returned after the switch, so that every path returns a value without a `default`,
    // which would silence the compiler's warning about an unhandled format.
    case ExportFormat::Csv: break;
  }
  return render_csv(spoken, context);
}

std::string speaker_name(std::uint32_t index) {
  // Widened before the addition, as the highest 32-bit index would otherwise wrap around to 0.
  return fmt::format("Speaker {}", std::uint64_t{index} + 1);
}

std::string speaker_prefix(std::optional<std::uint32_t> index) {
  return index ? speaker_name(*index) + ": " : "";
}

std::string hours_minutes_seconds(Duration time) {
  // Each remainder removes the larger unit: 3723 s is 1 h, the remaining 123 s are 2 min, and 3 s
  // are left. Hours run on past 24, and fractions of a second are cut off.
  return fmt::format("{:02}:{:02}:{:02}", time / 1h, time % 1h / 1min, time % 1min / 1s);
}

// The result points into `text`, which must outlive it.
std::optional<std::string_view> trimmed(const std::optional<std::string>& text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return trim(*text);
}

}  // namespace dorsk::library
