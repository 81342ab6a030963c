#include "notes/export.h"

#include "notes/own_notes.h"

namespace dorsk::notes {
namespace {

Result<library::ExportFormat> format_named(std::string_view name) {
  if (const auto format = library::parse_export_format(name)) return *format;
  return fail("unknown format: {}", name);
}

/// An earlier export survives a full disk. A link, a device or a file in a folder that takes no new
/// ones can only be written in place.
IoResult<> write_or_replace(const Path& dest, std::string_view bytes) {
  std::error_code missing;
  const auto earlier = symlink_status(dest, missing);
  if (is_regular_file(earlier)) {
    TRY(File::open(dest, File::Mode::Append));  // A rename would ignore its write protection.
    auto replaced =
        write_file_atomically(dest, bytes, static_cast<unsigned>(earlier.permissions()));
    if (replaced || replaced.error() != std::errc::permission_denied) return replaced;
  }
  return write_file(dest, bytes);
}

Result<> write_export(const Path& dest, std::string_view bytes) {
  const auto written = write_or_replace(dest, bytes);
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

Result<> export_library_note(const SyncShell& shell, std::string_view id, std::string_view format,
                             const Path& dest, std::optional<std::string> date) {
  const library::ExportFormat chosen = TRY(format_named(format));
  const library::NoteRecord note = TRY(load_library_note(shell, id));
  return write_export(dest, render_note(note, chosen, std::move(date)));
}

}  // namespace dorsk::notes
