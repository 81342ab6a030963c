/*
 * Renders one small transcript in the export formats and compares the complete output. kMeeting
 * and kContext gather the awkward input: a blank segment, stray spaces, text that looks like a
 * formula, times finer than a millisecond, quotes, a line break and missing values. The tests go
 * through render, which looks the format up by name.
 */
#include "dorsk/library/export.h"

#include "dorsk/testing/testing.h"

namespace dorsk::library {
namespace {

// The blank segment must show up in no format. The pause between "Hello" and "world" is exactly
// 1.5 s, and 3725456900us is 1:02:05.4569, which exports cut to 456 ms instead of rounding up.
const Transcript kMeeting = {
    {.text = "Hello", .start = 0s, .end = 2s},
    {.text = " \n"},
    {.text = " world ", .start = 3500ms, .end = 4s},
    {.text = "=1, ok",
     .speaker = 1,
     .start = 3725456900us,
     .end = 3726s,
     .source = SourceKind::System},
};

// The fields are out of order on purpose, as exports list them by name. Markdown shows both the
// blank and the absent one as "no data", while JSON keeps " " and null apart.
const ExportContext kContext = {
    .summary_fields = {{"risks", " "}, {"next", "-call \"Bob\""}, {"owner", std::nullopt}},
    .meta = {.title = "Q1 \"plan\"\nfinal",
             .scenario = "sales",
             .engine = "",
             .summary = " Short. "},
};

std::string render(const Transcript& segments, std::string_view format,
                   const ExportContext& context = {}) {
  return render_export(segments, parse_export_format(format).value(), context);
}

TEST(Export, Text) {
  // A pause of 1500 ms still continues the turn; the change of speaker starts a new one. Speaker
  // index 1 is shown as "Speaker 2".
  EXPECT_EQ(render(kMeeting, "TXT"), "Hello world\n\nSpeaker 2: =1, ok\n");
  EXPECT_EQ(render({}, "text"), "");
}

// Chinese text is joined without a space, Cyrillic and Korean with one, and no space is put before
// a comma. A pause of 1501 ms or a turn that has reached 240 characters starts a new paragraph.
TEST(Export, TurnsMergeWithTheSpacingOfTheirScript) {
  const struct {
    std::string first, second;
    Duration pause;
    std::string text;
  } cases[] = {
      {"привет", "мир", 0s, "привет мир\n"},
      {"안녕", "세상", 0s, "안녕 세상\n"},
      {"你好", "世界", 0s, "你好世界\n"},
      {"Hello", ", you", 0s, "Hello, you\n"},
      {"enjoy that.\"", " \"Something,\" he said.", 0s, "enjoy that.\" \"Something,\" he said.\n"},
      {"costs", " $5.", 0s, "costs $5.\n"},
      {"one", "two", 1501ms, "one\n\ntwo\n"},
      {std::string(240, 'a'), "b", 0s, std::string(240, 'a') + "\n\nb\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        render({{.text = c.first, .end = 1s}, {.text = c.second, .start = 1s + c.pause}}, "txt"),
        c.text);
  }
  // A short segment inside a long one does not pull the turn's end back.
  EXPECT_EQ(render({{.text = "a", .end = 9s},
                    {.text = "b", .start = 1s, .end = 2s},
                    {.text = "c", .start = 10s}},
                   "txt"),
            "a b c\n");
}

TEST(Export, Srt) {
  // Segments stay separate cues here, and the blank one uses up no number.
  EXPECT_EQ(render(kMeeting, "srt"),
            "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n"
            "2\n00:00:03,500 --> 00:00:04,000\nworld\n\n"
            "3\n01:02:05,456 --> 01:02:06,000\nSpeaker 2: =1, ok\n\n");
}

TEST(Export, WebVttKeepsSpacesAndCannotBeBrokenByItsText) {
  const Transcript segments = {
      {.text = "Hi there", .words = {{" Hi", 500ms}, {" there", 900ms}}, .speaker = 0, .end = 1s},
      {.text = "a <b> &\r\n\r\n--> c", .start = 1s, .end = 2s},
  };
  // A blank line would end the cue early and "-->" would read as a timing line, so line breaks are
  // collapsed and the arrow is escaped. A word's leading space moves in front of its time tag.
  EXPECT_EQ(
      render(segments, "vtt"),
      "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nSpeaker 1: <00:00:00.500>Hi <00:00:00.900>there\n\n"
      "00:00:01.000 --> 00:00:02.000\na &lt;b&gt; &amp;\n--&gt; c\n\n");
}

TEST(Export, Markdown) {
  // The title's line break is escaped in the front matter but kept in the heading. The duration
  // comes from the last end, 3726 s.
  EXPECT_EQ(render(kMeeting, "md", kContext), R"md(---
title: "Q1 \"plan\"\nfinal"
duration: 01:02:06
participants: ["Me", "Them (Speaker 2)"]
engine: ""
---

# Q1 "plan"
final

## Summary

Short.

## Summary fields

- next: -call "Bob"
- owner: no data
- risks: no data

## Transcript

**[0:00] Me:** Hello world

**[1:02:05] Them (Speaker 2):** =1, ok

)md");
}

TEST(Export, Json) {
  EXPECT_EQ(
      testing::must(Json::parse(render({kMeeting.back()}, "json", kContext))).dump(),
      R"({"date":null,"duration_ms":3726000,"engine":null,"language":null,"scenario":"sales",)"
      R"("schema":"tallowick.note/1","segments":[{"end_ms":3726000,"source":"system",)"
      R"("speaker":1,"start_ms":3725456,"text":"=1, ok"}],"summary":"Short.","summaryFields":)"
      R"({"next":"-call \"Bob\"","owner":null,"risks":" "},"title":"Q1 \"plan\"\nfinal"})");
}

TEST(Export, CsvNeutralisesFormulas) {
  // A leading "=" or "-" gets an apostrophe so that a spreadsheet takes the cell for text. Cells
  // with commas or quotes are quoted, with inner quotes doubled. Here the speaker stays the raw
  // index 1.
  EXPECT_EQ(render(kMeeting, "csv", kContext),
            "\xEF\xBB\xBFtype,start_ms,end_ms,speaker,source,text\r\n"
            "summary,,,,,Short.\r\n"
            "summary_field,,,,next,\"'-call \"\"Bob\"\"\"\r\n"
            "summary_field,,,,owner,\r\nsummary_field,,,,risks,\r\n"
            "segment,0,2000,,mic,Hello\r\nsegment,3500,4000,,mic,world\r\n"
            "segment,3725456,3726000,1,system,\"'=1, ok\"\r\n");
}

}  // namespace
}  // namespace dorsk::library
