/*
 * Builds multipart/form-data bodies: fields are encoded as they are added, and `with_file` puts
 * one file part and the closing boundary after them.
 */
#include "dorsk/net/multipart.h"

#include "dorsk/base/text.h"

namespace dorsk::net {

std::string MultipartForm::content_type() const {
  return "multipart/form-data; boundary=" + boundary_;
}

void MultipartForm::add_field(std::string_view name, std::string_view value) {
  fields_ += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n{}\r\n",
                         boundary_, name, value);
}

HttpBody MultipartForm::with_file(std::string_view file_name, std::string_view media_type,
                                  std::string_view content) const {
  // A quote would end the file name early and a line break the header, so `a"b` becomes `a'b` and
  // CR and LF are dropped.
  std::string quotable = replace_all(file_name, "\"", "'");
  std::erase_if(quotable, [](char c) { return c == '\r' || c == '\n'; });

  HttpBody body(fields_);
  body.append(
      fmt::format("--{}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{}\"\r\n"
                  "Content-Type: {}\r\n\r\n",
                  boundary_, quotable, media_type));
  body.borrow(content);
  // The first CRLF belongs to the boundary, not to the file's content.
  body.append(fmt::format("\r\n--{}--\r\n", boundary_));
  return body;
}

}  // namespace dorsk::net
