/*
 * Sends an HTTP request and follows its redirects with one Transfer per hop. `send` checks the URL
 * and the headers, and `follow` derives each next hop from the last one and the Location header.
 * The final Transfer moves into the HttpResponse, which then streams the body out of it and can
 * hold it to a limit.
 */
#include <algorithm>

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "http/transfer.h"

namespace dorsk::net {
namespace {

using Kind = HttpError::Kind;

HttpError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }

HttpError too_large(std::uint64_t limit) {
  return {Kind::TooLarge, fmt::format("the response is larger than {} bytes", limit)};
}

HttpResult<Url> web_url(std::string_view text) {
  Url url = TRY(Url::parse(text).map_error(invalid));
  if (url.scheme != "http" && url.scheme != "https") {
    return fail(invalid("invalid URL: the scheme must be http or https"));
  }
  return url;
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Setting a URL on a handle that already holds one resolves it against the first. With a base path
// of `/x/y`, the location `z` gives `/x/z`, and an absolute location replaces the base.
std::string resolve_location(const std::string& base, std::string_view location) {
  const CHandle<CURLU, curl_url_cleanup> url(curl_url());
  char* text = nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), 0) == CURLUE_OK) {
    curl_url_get(url.get(), CURLUPART_URL, &text, 0);
  }
  const CHandle<char, curl_free> owner(text);
  return text ? text : "";
}

/// Providers put keys into headers of any name, so only these are known to be harmless.
bool may_leave_origin(const Header& header) {
  const std::string name = to_ascii_lower(header.name);
  return name == "accept" || name == "accept-encoding" || name == "range" || name == "user-agent";
}

HttpResult<Hop> follow(Hop hop, int status, std::string_view location) {
  // Parsed before `hop.url` is overwritten, because the checks below compare the new address with
  // the one just left.
  const Url from = TRY(web_url(hop.url));
  hop.url = resolve_location(hop.url, location);
  const auto to = web_url(hop.url);
  if (!to || (from.scheme == "https" && to->scheme != "https")) {
    return fail(HttpError{Kind::Other, "refused a redirect to an invalid or insecure address"});
  }
  // 301, 302 and 303 go on as a GET without a body, while 307 and 308 repeat the method and the
  // body.
  if (status < 307) {
    hop.method = "GET";
    hop.body.clear();
  }
  if (!from.same_origin(*to)) {
    if (!hop.body.empty()) {
      return fail(HttpError{Kind::Other, "refused to redirect a request's body to another origin"});
    }
    // What is removed here stays removed on later hops, even if one of them leads back to the
    // first origin.
    std::erase_if(hop.headers, std::not_fn(may_leave_origin));
  }
  return hop;
}

}  // namespace

// The views point into this body, which must stay unchanged while they are in use. Empty pieces
// are left out, so an empty list means there is nothing to send, as `follow` assumes when it looks
// for a body.
std::vector<std::string_view> HttpBody::pieces() const {
  std::vector<std::string_view> views;
  for (const auto& piece : pieces_) {
    const auto view = std::visit([](const auto& bytes) { return std::string_view(bytes); }, piece);
    if (!view.empty()) views.push_back(view);
  }
  return views;
}

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const { return transfer_->status(); }

const std::string& HttpResponse::url() const { return transfer_->url(); }

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  return find_header(transfer_->headers(), name);
}

HttpResult<std::string_view> HttpResponse::read() {
  const std::string_view bytes = TRY(transfer_->read());
  // Counts from the first read on, so a limit set midway also covers what was read before. The
  // chunk that crosses the limit is withheld.
  body_read_ += bytes.size();
  if (body_limit_ && body_read_ > *body_limit_) return fail(too_large(*body_limit_));
  return bytes;
}

// An announced length above the limit fails before any of the body is read. A chunked response
// announces none, so `read` checks again as bytes arrive. A body of exactly `limit` bytes passes
// both.
HttpResult<> HttpResponse::limit_body(std::uint64_t limit) {
  body_limit_ = limit;
  const auto announced = parse_u64(header("content-length").value_or(""));
  if (announced && *announced > limit) return fail(too_large(limit));
  return {};
}

HttpResult<std::string> HttpResponse::read_all(std::size_t limit) {
  TRY(limit_body(limit));
  std::string body;
  for (;;) {
    const std::string_view bytes = TRY(read());
    // An empty view is how `read` reports the end of the body.
    if (bytes.empty()) return body;
    body += bytes;
  }
}

HttpClient::HttpClient(Path ca_file)
    : pool_(std::make_shared<ConnectionPool>(std::move(ca_file))) {}

HttpResult<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  TRY(web_url(request.url));
  TRY(check_headers(request.headers).map_error(invalid));
  std::optional<Instant> deadline;
  // Fixed once, so all hops share the time, and so does reading the body of the final response.
  if (request.timeout) deadline = std::chrono::steady_clock::now() + *request.timeout;

  Hop hop{request.method, request.url, request.headers, request.body.pieces()};
  for (int redirects = 0;; ++redirects) {
    auto transfer = std::make_unique<Transfer>(pool_, request, hop, deadline);
    TRY(transfer->wait_for_headers());
    const auto location = find_header(transfer->headers(), "location");
    // With `max_redirects` at 0 the redirect response itself goes to the caller and is no error.
    if (request.max_redirects == 0 || !is_redirect(transfer->status()) || !location) {
      return HttpResponse(std::move(transfer));
    }
    // With a maximum of 2, two redirects are followed and a third one fails, as `redirects` is
    // then 2.
    if (redirects == request.max_redirects)
      return fail(HttpError{Kind::Other, "too many redirects"});
    // `location` is a view into the headers of `transfer`, which therefore has to live until
    // `follow` returns.
    hop = TRY(follow(std::move(hop), transfer->status(), *location));
  }
}

}  // namespace dorsk::net
