/*
 * Serialises a value by recursion into one growing string, compact or indented by two spaces a
 * level. Scalars end the recursion, while arrays and objects share one list routine that picks the
 * element or the member overload of value.
 */
#include "dorsk/base/json.h"
#include "dorsk/base/text.h"

namespace dorsk {
namespace {

class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  // Callable on an rvalue only, since it moves the buffer out and leaves the writer spent.
  std::string write(const Json& json) && {
    value(json);
    return std::move(out_);
  }

 private:
  void value(const Json& json) {
    if (const auto text = json.as_string()) return string(*text);
    if (json.is_array()) return list('[', json.items(), ']');
    if (json.is_object()) return list('{', json.members(), '}');
    out_ += scalar(json);
  }

  void value(const Json::Member& member) {
    string(member.first);
    out_ += pretty_ ? ": " : ":";
    value(member.second);
  }

  static std::string scalar(const Json& json) {
    if (const auto flag = json.as_bool()) return *flag ? "true" : "false";
    if (const auto number = json.as_u64()) return std::to_string(*number);
    if (const auto number = json.as_i64()) return std::to_string(*number);
    if (const auto number = json.as_f64()) {
      const std::string digits = fmt::format("{}", *number);
      // A whole double gets a fraction, 3 becoming 3.0, so that it reads back as a floating-point
      // number and not an integer.
      return digits.find_first_of(".e") == digits.npos ? digits + ".0" : digits;
    }
    return "null";
  }

  template <class Element>
  void list(char opening, std::span<const Element> elements, char closing) {
    out_ += opening;
    ++depth_;
    for (const Element& element : elements) {
      // Comparing addresses finds the first element, which takes no comma before it.
      if (&element != elements.data()) out_ += ',';
      new_line();
      value(element);
    }
    --depth_;
    // Empty containers stay [] or {} in pretty form too.
    if (!elements.empty()) new_line();
    out_ += closing;
  }

  void new_line() {
    if (pretty_) out_.append("\n").append(depth_ * 2, ' ');
  }

  void string(std::string_view text) {
    // The repaired copy passes this check, so the call recurses once at most.
    if (!is_valid_utf8(text)) return string(to_valid_utf8(text));
    out_ += '"';
    for (char c : text) character(c);
    out_ += '"';
  }

  void character(char c) {
    switch (c) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\f': out_ += "\\f"; return;
      case '\n': out_ += "\\n"; return;
      case '\r': out_ += "\\r"; return;
      case '\t': out_ += "\\t"; return;
      default: break;
    }
    // Where char is signed, bytes of multi-byte characters are negative; without the cast they
    // would be escaped as control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      out_ += fmt::format("\\u{:04x}", static_cast<int>(c));
    } else {
      out_ += c;
    }
  }

  bool pretty_;
  std::size_t depth_ = 0;
  std::string out_;
};

}  // namespace

std::string Json::dump() const { return Writer(false).write(*this); }
std::string Json::dump_pretty() const { return Writer(true).write(*this); }

}  // namespace dorsk
