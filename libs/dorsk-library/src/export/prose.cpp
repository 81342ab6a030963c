// The formats for reading, plain text and Markdown, which merge segments into paragraphs.

#include <algorithm>

#include "dorsk/base/text.h"
#include "dorsk/core/spoken_text.h"
#include "export/formats.h"

namespace dorsk::library {
namespace {

/// Consecutive segments of one speaker.
struct TranscriptTurn {
  std::string text;
  std::optional<std::uint32_t> speaker;
  Duration start;
  Duration end;
  SourceKind source;

  // After an end at 9.5 s, a start at 11.0 s still continues the turn and one at 11.1 s does not;
  // an overlap counts as no pause. The length tested is that before the addition, so a paragraph
  // of 239 characters takes the whole next segment and may end well above 240.
  bool is_continued_by(const TranscriptSegment& next) const {
    constexpr Duration kLongestPause = 1500ms;
    constexpr std::size_t kFullParagraph = 240;
    return next.source == source && next.speaker == speaker &&
           saturating_sub(next.start, end) <= kLongestPause && char_count(text) < kFullParagraph;
  }
};

std::vector<TranscriptTurn> group_turns(const Transcript& segments) {
  std::vector<TranscriptTurn> turns;
  for (const TranscriptSegment& segment : segments) {
    if (!turns.empty() && turns.back().is_continued_by(segment)) {
      append_spoken_text(turns.back().text, segment.text);
      // A segment can end inside the one before it. Keeping the later end stops the next pause
      // from being measured too long.
      turns.back().end = std::max(turns.back().end, segment.end);
    } else {
      turns.push_back({segment.text, segment.speaker, segment.start, segment.end, segment.source});
    }
  }
  return turns;
}

// The source decides before the speaker index does: the microphone is "Me" even with an index, and
// system audio with index 1 is "Them (Speaker 2)". Other sources without an index get no label.
std::optional<std::string> speaker_label(const TranscriptTurn& turn) {
  if (turn.source == SourceKind::Mic) return "Me";
  if (turn.source == SourceKind::System) {
    return turn.speaker ? fmt::format("Them ({})", speaker_name(*turn.speaker)) : "Them";
  }
  if (turn.speaker) return speaker_name(*turn.speaker);
  return std::nullopt;
}

/// A JSON string is a valid double-quoted YAML scalar, and stays on one line.
std::string yaml_quote(std::string_view text) { return Json(text).dump(); }

std::vector<std::string> quoted_participants(const std::vector<TranscriptTurn>& turns) {
  std::vector<std::string> participants;
  for (const TranscriptTurn& turn : turns) {
    const auto label = speaker_label(turn);
    // The list holds quoted labels, so the quoted form is what must be compared. Labels stay in
    // the order in which they first speak.
    if (label && std::ranges::count(participants, yaml_quote(*label)) == 0) {
      participants.push_back(yaml_quote(*label));
    }
  }
  return participants;
}

std::string front_matter(std::string_view title, const MarkdownMetaInput& meta,
                         const std::vector<TranscriptTurn>& turns) {
  std::string out = fmt::format("---\ntitle: {}\n", yaml_quote(title));
  // An absent field leaves out its line, while one that is present but empty is written as an
  // empty string.
  if (meta.date) out += fmt::format("date: {}\n", yaml_quote(*meta.date));
  if (!turns.empty()) {
    // The latest end of all turns, since the last one need not end last. `std::ranges::max` must
    // not be given an empty range, hence the check above.
    const Duration end = std::ranges::max(turns, {}, &TranscriptTurn::end).end;
    out += fmt::format("duration: {}\n", hours_minutes_seconds(end));
  }
  if (const auto participants = quoted_participants(turns); !participants.empty()) {
    out += fmt::format("participants: [{}]\n", join(participants, ", "));
  }
  if (meta.engine) out += fmt::format("engine: {}\n", yaml_quote(*meta.engine));
  if (meta.language) out += fmt::format("language: {}\n", yaml_quote(*meta.language));
  return out + "---\n\n";
}

std::string summary_sections(const ExportContext& context) {
  std::string out;
  if (const auto summary = trimmed(context.meta.summary)) {
    out += fmt::format("## Summary\n\n{}\n\n", *summary);
  }
  if (context.summary_fields.empty()) return out;
  out += "## Summary fields\n\n";
  // A field without a value keeps its line, and the map puts the lines in key order.
  for (const auto& [key, value] : context.summary_fields) {
    out += fmt::format("- {}: {}\n", key, trimmed(value).value_or("no data"));
  }
  return out + '\n';
}

/// "4:05" or "1:02:09"
std::string time_stamp(Duration time) {
  // Exactly one hour already takes the longer form, 1:00:00; the largest short one is 59:59.
  if (time < 1h) return fmt::format("{}:{:02}", time / 1min, time % 1min / 1s);
  return fmt::format("{}:{:02}:{:02}", time / 1h, time % 1h / 1min, time % 1min / 1s);
}

}  // namespace

std::string render_text(const Transcript& segments) {
  std::vector<std::string> paragraphs;
  for (const TranscriptTurn& turn : group_turns(segments)) {
    // With the newline that `join` adds, this one makes a blank line between paragraphs, and the
    // text ends in a single newline. Names come from the speaker index alone here, so "Me" and
    // "Them" do not appear.
    paragraphs.push_back(speaker_prefix(turn.speaker) + turn.text + '\n');
  }
  return join(paragraphs, "\n");
}

std::string render_markdown(const Transcript& segments, const ExportContext& context) {
  const std::vector<TranscriptTurn> turns = group_turns(segments);
  // Only an absent title is replaced. The same text serves the front matter, where it is quoted,
  // and the heading, where it stands as it is.
  const std::string title = context.meta.title.value_or("Meeting transcript");
  std::string out =
      fmt::format("{}# {}\n\n{}## Transcript\n\n", front_matter(title, context.meta, turns), title,
                  summary_sections(context));
  for (const TranscriptTurn& turn : turns) {
    const auto label = speaker_label(turn);
    // Gives "**[4:05] Me:** text", or "**[4:05]** text" for a turn without a label.
    out += fmt::format("**[{}]{}** {}\n\n", time_stamp(turn.start),
                       label ? fmt::format(" {}:", *label) : "", turn.text);
  }
  return out;
}

}  // namespace dorsk::library
