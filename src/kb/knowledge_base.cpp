/*
 * Builds the requests for documents and suggestions and hands each to api_request with its own
 * timeout, returning the answer as it comes. Ids, file names and sizes are checked first, so bad
 * input ends in an error before anything is sent. Suggestion requests skip such checks, and
 * nothing is kept between calls.
 */
#include "kb/knowledge_base.h"

#include <algorithm>

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"
#include "dorsk/net/multipart.h"

namespace dorsk::kb {
namespace {

constexpr const char* kDocuments = "/kb/documents";
constexpr std::size_t kLongestId = 128;
constexpr std::size_t kUploadLimit = std::size_t{20} * 1024 * 1024;

constexpr Duration kDocumentTimeout = 15s;
constexpr Duration kUploadTimeout = 120s;
/// A suggestion is of use only while the conversation is still on its subject.
constexpr Duration kSuggestionTimeout = 8s;
constexpr Duration kOutcomeTimeout = 5s;

// The id becomes part of the URL path, so it has to be a single segment: "a1" gives
// "/kb/documents/a1". The length counts bytes, and 128 of them still pass.
CommandResult<std::string> kb_document_path(const std::string& id) {
  if (id.size() > kLongestId || !auth::is_path_segment(id)) {
    return fail(bad_request_error("Некорректный идентификатор"));
  }
  return fmt::format("{}/{}", kDocuments, id);
}

// The encoded form may hold only tabs and printable ASCII, so a raw non-ASCII letter is refused
// even though its percent-encoded form passes. Blankness is judged after decoding, which is why
// "%20" counts as no name. Decoded bytes that are not UTF-8 are made valid first.
CommandResult<std::string> decode_file_name(std::string_view encoded) {
  const auto fits_header = [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); };
  std::string name = to_valid_utf8(percent_decode(encoded));
  if (!std::ranges::all_of(encoded, fits_header) || is_blank(name)) {
    return fail(CommandError{"kb_bad_file_name", "Не указано имя файла", 400});
  }
  return name;
}

/// The body refers to the upload's bytes.
CommandResult<auth::RawBody> build_kb_upload(const Upload& upload) {
  // Missing bytes are an error, while an empty file passes this check.
  if (!upload.bytes) return fail(bad_request_error("Ожидаются сырые байты файла"));
  const std::string name = TRY(decode_file_name(upload.encoded_name));
  // Exactly 20971520 bytes are still accepted, and one more gives the 413.
  if (upload.bytes->size() > kUploadLimit) {
    return fail(CommandError{"kb_too_large", "Файл слишком большой (лимит: 20 МБ)", 413});
  }
  // Dividing by 1ns turns the wall time into a plain number, so the boundary differs from one
  // upload to the next.
  const net::MultipartForm form(
      fmt::format("----tallowick-kb-{}", system_clock()->wall_now().time_since_epoch() / 1ns));
  return auth::RawBody{form.content_type(),
                       form.with_file(name, "application/octet-stream", *upload.bytes)};
}

// The upload has to stay unchanged until api_request returns, since the body refers to its bytes.
CommandResult<> send_file(auth::Account& account, const char* method, const std::string& path,
                          const Upload& upload) {
  const auth::RawBody body = TRY(build_kb_upload(upload));
  return api_request(account, {method, path, body, kUploadTimeout});
}

CommandResult<> send_for_document(auth::Account& account, const char* method,
                                  const std::string& id) {
  const std::string path = TRY(kb_document_path(id));
  return api_request(account, {.method = method, .path = path, .timeout = kDocumentTimeout});
}

}  // namespace

CommandResult<> kb_list(auth::Account& account) {
  return api_request(account, {.path = kDocuments, .timeout = kDocumentTimeout});
}

CommandResult<> kb_get(auth::Account& account, const std::string& id) {
  return send_for_document(account, "GET", id);
}

CommandResult<> kb_delete(auth::Account& account, const std::string& id) {
  return send_for_document(account, "DELETE", id);
}

CommandResult<> kb_upload(auth::Account& account, const Upload& upload) {
  return send_file(account, "POST", kDocuments, upload);
}

CommandResult<> kb_replace(auth::Account& account, const std::string& id, const Upload& upload) {
  // The path is made before send_file starts, so a bad id is reported ahead of any fault in the
  // file.
  return send_file(account, "PUT", TRY(kb_document_path(id)), upload);
}

CommandResult<> kb_suggest(auth::Account& account, const Json& request) {
  return api_request(account, {"POST", "/suggest", request, kSuggestionTimeout});
}

CommandResult<> kb_suggest_verify(auth::Account& account, const Json& request) {
  return api_request(account, {"POST", "/suggest/verify", request, kSuggestionTimeout});
}

CommandResult<> kb_suggest_outcome(auth::Account& account, const Json& request) {
  return api_request(account, {"POST", "/suggest/outcome", request, kOutcomeTimeout});
}

}  // namespace dorsk::kb
