#include "notes/export.h"

namespace dorsk::notes {
namespace {

Result<library::ExportFormat> format_named(std::string_view name) {
  if (const auto format = library::parse_export_format(name)) return *format;
  return fail("unknown format: {}", name);
}

Result<> write_export(const Path& dest, std::string_view bytes) {
  const auto written = write_file(dest, bytes);
  if (!written) return fail("write {}: {}", dest.string(), written.error().message());
  return {};
}

}  // namespace

Result<> export_transcript(const Transcript& segments, std::string_view format, const Path& dest,
                           const library::MarkdownMetaInput& meta) {
  const library::ExportFormat chosen = TRY(format_named(format));
  if (segments.empty()) return fail("nothing to export — transcribe or record first");
  return write_export(dest, library::render_export(segments, chosen, {.meta = meta}));
}

}  // namespace dorsk::notes
