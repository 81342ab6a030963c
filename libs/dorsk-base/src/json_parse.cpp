/*
 * Parses JSON text through nlohmann's event interface instead of building that library's own tree.
 * The builder keeps a stack of open containers: a finished value goes into the innermost one, or
 * becomes the root when none is open. A callback that returns false stops the parse, and parse
 * then fails with the message held in error_.
 */
#include <nlohmann/json.hpp>

#include "dorsk/base/json.h"

namespace dorsk {
namespace {

/// Builds a `Json` from the parser's events, in time linear in the text.
class Builder {
 public:
  explicit Builder(std::string_view text) : text_(text) {}

  Json take_root() { return std::move(root_); }
  std::string take_error() { return std::move(error_); }

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(std::int64_t value) { return add(value); }
  bool number_unsigned(std::uint64_t value) { return add(value); }
  bool number_float(double value, const std::string&) { return add(value); }
  bool string(std::string& text) { return add(std::move(text)); }
  static bool binary(nlohmann::json::binary_t&) { return false; }

  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return close(); }
  bool start_object(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  // Adds the member with a null placeholder, which add fills once the member's value is complete.
  // Duplicate keys are kept as separate members.
  bool key(std::string& key) {
    open_.back().members.emplace_back(std::move(key), nullptr);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const std::exception&) {
    const std::string_view before = text_.substr(0, position);
    // A position past the text means the parser met its end. Without a newline, rfind's npos plus
    // one wraps to 0, so the column counts from the start of the text.
    error_ =
        fmt::format("{} at line {} column {}",
                    position > text_.size() ? "unexpected end of JSON" : "invalid JSON",
                    std::ranges::count(before, '\n') + 1, before.size() - (before.rfind('\n') + 1));
    return false;
  }

 private:
  static constexpr std::size_t kMaxDepth = 128;

  struct Container {
    bool is_object;
    Json::Array items;
    Json::Object members;
  };

  bool open(bool is_object) {
    // Containers may nest 128 deep; opening one more ends the parse, which bounds recursion in
    // code that walks the tree.
    if (open_.size() == kMaxDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    open_.push_back({is_object});
    return true;
  }

  bool close() {
    // The container must leave the stack before add runs, or it would be put into itself and not
    // into its parent.
    Container done = std::move(open_.back());
    open_.pop_back();
    return add(done.is_object ? Json(std::move(done.members)) : Json(std::move(done.items)));
  }

  bool add(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (open_.back().is_object) {
      open_.back().members.back().second = std::move(value);
    } else {
      open_.back().items.push_back(std::move(value));
    }
    return true;
  }

  std::string_view text_;
  std::vector<Container> open_;
  Json root_;
  std::string error_;
};

}  // namespace

Result<Json> Json::parse(std::string_view text) {
  // The parser would take a NUL for the end of the text.
  if (text.find('\0') != text.npos) return fail("invalid JSON: NUL byte");
  Builder builder(text);
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
    return fail(builder.take_error());
  }
  return builder.take_root();
}

}  // namespace dorsk
