/*
 * Turns one ApiRequest into an HTTP exchange and the response into an ApiAnswer. send_api_request
 * builds the headers, lets attach_body add the payload, sends, and then sorts out what reading the
 * body gave. A transport failure comes back as the error of the HttpResult, while a refusal such
 * as 404 is an ordinary answer, which callers judge by its status, body_as and the two error
 * members.
 */
#include "auth/api_request.h"

#include <algorithm>

namespace dorsk::auth {
namespace {

constexpr std::size_t kErrorBodyLimit = 65'536;

std::optional<std::string> error_member(const ApiAnswer& answer, std::string_view name) {
  if (!answer.body) return std::nullopt;
  return std::optional<std::string>((*answer.body)["error"][name].as_string());
}

void attach_body(net::HttpRequest& http_request, const ApiRequest& request) {
  if (const auto* json = std::get_if<Json>(&request.body)) {
    http_request.headers.push_back({"Content-Type", "application/json"});
    http_request.body = json->sorted().dump();
  } else if (const auto* raw = std::get_if<RawBody>(&request.body)) {
    http_request.headers.push_back({"Content-Type", raw->content_type});
    // The pieces are views into `request`, which therefore has to outlive the send.
    // send_api_request keeps to this by sending before it returns.
    for (const std::string_view piece : raw->bytes.pieces()) http_request.body.borrow(piece);
  }
}

}  // namespace

bool is_path_segment(std::string_view id) {
  const auto is_inert = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  // all_of is true for an empty text, hence the separate test. "a-1" passes; "a/b" and "a%2Fb" do
  // not.
  return !id.empty() && std::ranges::all_of(id, is_inert);
}

std::optional<std::string> ApiAnswer::error_type() const { return error_member(*this, "type"); }

std::optional<std::string> ApiAnswer::error_message() const {
  return error_member(*this, "message");
}

net::HttpResult<ApiAnswer> send_api_request(const net::HttpClient& http,
                                            const std::string& base_url,
                                            const std::string& access_token,
                                            const ApiRequest& request, std::stop_token stop) {
  net::HttpRequest http_request{.method = request.method,
                                .url = base_url + request.path,
                                .connect_timeout = request.connect_timeout,
                                .timeout = request.timeout,
                                .max_redirects = 0,
                                .stop = std::move(stop)};
  if (!access_token.empty()) {
    http_request.headers.push_back({"Authorization", "Bearer " + access_token});
  }
  attach_body(http_request, request);

  net::HttpResponse response = TRY(http.send(http_request));
  ApiAnswer answer{.status = response.status()};
  // Only an error body gets a size limit here. Text that was read but is not JSON leaves `body`
  // empty with `reading` still Complete, so a missing body alone does not tell which case
  // occurred.
  const auto text =
      response.is_success() ? response.read_all() : response.read_all(kErrorBodyLimit);
  if (!text) {
    answer.reading = ApiAnswer::Reading::Failed;
  } else if (text->empty()) {
    answer.reading = ApiAnswer::Reading::Empty;
  } else if (auto json = Json::parse(*text)) {
    answer.body = std::move(*json);
  }
  return answer;
}

}  // namespace dorsk::auth
