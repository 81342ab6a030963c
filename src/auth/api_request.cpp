#include "auth/api_request.h"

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
    for (const std::string_view piece : raw->bytes.pieces()) http_request.body.borrow(piece);
  }
}

}  // namespace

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
  const auto text =
      response.is_success() ? response.read_all() : response.read_all(kErrorBodyLimit);
  if (auto json = Json::parse(text ? std::string_view(*text) : "")) answer.body = std::move(*json);
  return answer;
}

}  // namespace dorsk::auth
