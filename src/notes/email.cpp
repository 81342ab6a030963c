#include "notes/email.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk::notes {
namespace {

constexpr std::size_t kMaxUrlBytes = 1800;
constexpr std::size_t kMaxSubjectChars = 200;
constexpr std::size_t kMaxSubjectBytes = 900;

}  // namespace

std::string mailto_encode(std::string_view text) {
  return mailto_encode_within(text, std::numeric_limits<std::size_t>::max());
}

std::string mailto_encode_within(std::string_view text, std::size_t budget) {
  std::string encoded;
  while (!text.empty()) {
    const std::size_t size = text.starts_with("\r\n") ? 2 : decode_char(text).size;
    const bool line_end = contains("\r\n", text.front());
    const std::string piece = percent_encode(line_end ? "\r\n" : text.substr(0, size));
    if (piece.size() > budget - encoded.size()) break;
    encoded += piece;
    text.remove_prefix(size);
  }
  return encoded;
}

Json to_json(const EmailLink& link) {
  return Json::object({{"url", link.url}, {"truncated", link.truncated}});
}

EmailLink note_email_link(const library::NoteRecord& note, std::string_view truncated_note) {
  const std::string_view subject = first_chars(note.meeting.title, kMaxSubjectChars);
  const std::string prefix =
      fmt::format("mailto:?subject={}&body=", mailto_encode_within(subject, kMaxSubjectBytes));
  const std::string body = replace_all(note_plain_text(note), "\r\n", "\n");
  if (std::string url = prefix + mailto_encode(body); url.size() <= kMaxUrlBytes) {
    return {std::move(url)};
  }

  const std::string tail = mailto_encode(fmt::format("\n\n{}", truncated_note));
  const std::size_t budget = kMaxUrlBytes - std::min(kMaxUrlBytes, prefix.size() + tail.size());
  return {prefix + mailto_encode_within(body, budget) + tail, true};
}

}  // namespace dorsk::notes
