/*
 * Renders a transcript as SubRip or WebVTT text. Both renderers pass each segment through cue(),
 * which joins the time line, speaker prefix and text and closes with the empty line that separates
 * cues. They differ in the millisecond separator, the header, the numbering and the escaping.
 */
#include "dorsk/base/text.h"
#include "export/formats.h"

namespace dorsk::library {
namespace {

std::string cue_time(Duration time, char separator) {
  return fmt::format("{}{}{:03}", hours_minutes_seconds(time), separator, time % 1s / 1ms);
}

/// A blank line would end the cue and turn the rest of its text into garbage.
std::string without_blank_lines(std::string_view text) {
  // "\r\n" becomes "\n\n" here, and the filter below drops the extra blank line. The views in
  // lines point into unified, so it must outlive them.
  const std::string unified = replace_all(text, "\r", "\n");
  std::vector<std::string_view> lines = split(unified, '\n');
  std::erase_if(lines, is_blank);
  return join(lines, "\n");
}

std::string cue(const TranscriptSegment& segment, char separator, std::string_view text) {
  return fmt::format("{} --> {}\n{}{}\n\n", cue_time(segment.start, separator),
                     cue_time(segment.end, separator), speaker_prefix(segment.speaker),
                     without_blank_lines(text));
}

std::string escape_markup(std::string_view text) {
  // The ampersand goes first, or the one in a fresh "&lt;" would be escaped again into "&amp;lt;".
  return replace_all(replace_all(replace_all(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string timed_words(const std::vector<WordTiming>& words) {
  std::string line;
  for (const WordTiming& word : words) {
    const std::string_view text = trim_start(word.text);
    // Only a word that came with leading white space gets a space before its time tag, so "it" and
    // "'s" stay joined.
    if (!line.empty() && text.size() != word.text.size()) line += ' ';
    line += fmt::format("<{}>{}", cue_time(word.start, '.'), escape_markup(text));
  }
  return line;
}

}  // namespace

std::string render_srt(const Transcript& segments) {
  std::string out;
  std::size_t number = 0;
  for (const TranscriptSegment& segment : segments) {
    out += fmt::format("{}\n{}", ++number, cue(segment, ',', segment.text));
  }
  return out;
}

std::string render_web_vtt(const Transcript& segments) {
  std::string out = "WEBVTT\n\n";
  for (const TranscriptSegment& segment : segments) {
    out += cue(segment, '.',
               segment.words.empty() ? escape_markup(segment.text) : timed_words(segment.words));
  }
  return out;
}

}  // namespace dorsk::library
