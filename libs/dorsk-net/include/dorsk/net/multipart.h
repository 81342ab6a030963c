#pragma once

#include "dorsk/net/http.h"

namespace dorsk::net {

/// A multipart/form-data body: text fields, then one file.
class MultipartForm {
 public:
  /// `boundary` must not occur in any value.
  explicit MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

  std::string content_type() const;
  void add_field(std::string_view name, std::string_view value);

  /// The whole body, with `content` as the field "file". `content` is not copied and must outlive
  /// the request. Line ends in `file_name` are dropped, and double quotes become apostrophes.
  HttpBody with_file(std::string_view file_name, std::string_view media_type,
                     std::string_view content) const;

 private:
  std::string boundary_;
  std::string fields_;
};

}  // namespace dorsk::net
