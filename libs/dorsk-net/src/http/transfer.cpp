/*
 * Drives one HTTP exchange through libcurl's multi interface on the caller's thread. The
 * constructor only prepares the handles; the exchange advances while `wait_for_headers` or `read`
 * is inside `run_until`, where libcurl calls the `on_` functions. Those record headers, progress
 * and body bytes, which the condition given to `run_until` inspects. Once `outcome_` is set the
 * exchange is over, and `failure` turns it into an error.
 */
#include "http/transfer.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk::net {
namespace {

using Kind = HttpError::Kind;

Instant now() { return std::chrono::steady_clock::now(); }

Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return Kind::Connect;
    case CURLE_OPERATION_TIMEDOUT: return Kind::Timeout;
    case CURLE_PARTIAL_FILE: return Kind::Truncated;
    default: return Kind::Other;
  }
}

}  // namespace

Transfer::Transfer(std::shared_ptr<ConnectionPool> pool, const HttpRequest& request, Hop hop,
                   std::optional<Instant> deadline)
    : pool_(std::move(pool)),
      driver_(pool_->borrow()),
      easy_(curl_easy_init()),
      hop_(std::move(hop)),
      stop_(request.stop),
      deadline_(deadline),
      stall_timeout_(request.stall_timeout) {
  configure_connection(request);
  configure_request();
  set(CURLOPT_ERRORBUFFER, error_text_.data());
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, this);
  curl_multi_add_handle(driver_.get(), easy_.get());
}

Transfer::~Transfer() {
  // The easy handle has to leave the multi handle before it is freed, and the multi handle must
  // carry no transfer when the pool lends it to the next one.
  curl_multi_remove_handle(driver_.get(), easy_.get());
  easy_.reset();
  pool_->give_back(std::move(driver_));
}

void Transfer::configure_connection(const HttpRequest& request) {
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_QUICK_EXIT, 1L);  // A stop request does not wait for a hanging name lookup.
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kFileBlockSize));
  set(CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(request.connect_timeout / 1ms, 1));
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Clearing the certificate directory leaves the given file as the source of trusted authorities,
  // instead of adding it to libcurl's built-in directory.
  if (!pool_->ca_file().empty()) {
    set(CURLOPT_CAINFO, pool_->ca_file().c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  // With neither a proxy in the request nor a loopback address, no proxy option is set, and
  // libcurl consults the proxy variables of the environment.
  if (request.proxy) {
    set(CURLOPT_PROXY, request.proxy->address.c_str());
    set(CURLOPT_NOPROXY, "");
    if (!request.proxy->user.empty()) {
      set(CURLOPT_PROXYUSERNAME, request.proxy->user.c_str());
      set(CURLOPT_PROXYPASSWORD, request.proxy->password.c_str());
    }
  } else if (Url::parse(hop_.url).map(&Url::is_loopback).value_or(false)) {
    set(CURLOPT_PROXY, "");
  }
}

void Transfer::configure_request() {
  set(CURLOPT_URL, hop_.url.c_str());
  set(CURLOPT_CUSTOMREQUEST, hop_.method.c_str());
  for (std::string_view piece : hop_.body) body_size_ += piece.size();
  // These three methods take the upload path even with an empty body, so that a length of 0 is
  // announced. An upload would go out as PUT, but the custom request set above keeps the hop's own
  // method.
  if (body_size_ > 0 || hop_.method == "POST" || hop_.method == "PUT" || hop_.method == "PATCH") {
    set(CURLOPT_UPLOAD, 1L);
    set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body_size_));
    set(CURLOPT_READFUNCTION, on_upload);
    set(CURLOPT_READDATA, this);
    set(CURLOPT_SEEKFUNCTION, on_rewind);
    set(CURLOPT_SEEKDATA, this);
  }
  // To libcurl "Name:" means no such header, and "Name;" one with an empty value.
  header_lines_.reset(curl_slist_append(nullptr, "Expect:"));
  for (const auto& [name, value] : hop_.headers) {
    const std::string line = is_blank(value) ? name + ";" : fmt::format("{}: {}", name, value);
    // The list already holds the Expect entry, so appending keeps its head and `header_lines_`
    // still owns all of it.
    curl_slist_append(header_lines_.get(), line.c_str());
  }
  set(CURLOPT_HTTPHEADER, header_lines_.get());
}

HttpResult<> Transfer::wait_for_headers() {
  // A server that refuses a request need not hear the rest of it.
  TRY(run_until([&] { return headers_complete_ && (status_ >= 300 || body_sent_ == body_size_); }));
  // The wait can end with part of the body unsent. With the views gone, a late call of `on_upload`
  // aborts the upload instead of reading memory the caller may have released.
  hop_.body.clear();
  // `run_until` also succeeds when the transfer ends early, so the headers may still be
  // incomplete.
  if (!headers_complete_) return fail(failure());
  return {};
}

HttpResult<std::string_view> Transfer::read() {
  // Bytes that have arrived are handed out even if the transfer has failed since; the error
  // follows once the buffer is empty. An empty view means the body ended normally.
  if (received_.empty()) TRY(run_until([&] { return !received_.empty(); }));
  if (received_.empty() && outcome_ != CURLE_OK) return fail(failure());
  // The view points into `delivered_`, so it holds until the next call. Swapping lets both strings
  // keep their capacity.
  delivered_.swap(received_);
  received_.clear();
  return delivered_;
}

HttpResult<> Transfer::run_until(const std::function<bool()>& enough) {
  // A stop may be requested on another thread, and `curl_multi_wakeup` is the multi function that
  // may be called from there. It cuts the poll below short.
  const std::stop_callback wake_up(stop_, [this] { curl_multi_wakeup(driver_.get()); });
  // Restarts the stall clock, so time the caller spent between two reads does not count as silence
  // of the server.
  last_activity_ = now();
  while (!outcome_) {
    if (stop_.stop_requested()) return fail(HttpError{Kind::Stopped, "cancelled"});
    int count = 0;
    if (curl_multi_perform(driver_.get(), &count) != CURLM_OK) outcome_ = CURLE_FAILED_INIT;
    // The driver carries a single transfer, so a message can only be about this one.
    if (const CURLMsg* done = curl_multi_info_read(driver_.get(), &count)) {
      outcome_ = done->data.result;
    }
    // Tested before `time_left`, so a result that is already there is not lost to a deadline that
    // has just passed.
    if (outcome_ || enough()) break;
    const Duration patience = TRY(time_left());
    // Rounds up: with 0.4 ms left the division gives 0, and polling for 0 ms would spin until the
    // time is over.
    curl_multi_poll(driver_.get(), nullptr, 0, static_cast<int>(patience / 1ms + 1), nullptr);
  }
  return {};
}

// The nearest limit wins. With a deadline 10 s away, a stall timeout of 30 s and the last activity
// 25 s ago, 5 s are left. The minute is merely a cap on one poll, after which the loop asks again.
HttpResult<Duration> Transfer::time_left() const {
  Duration left = 1min;
  if (deadline_) left = std::min(left, *deadline_ - now());
  if (stall_timeout_) left = std::min(left, *stall_timeout_ - (now() - last_activity_));
  if (left <= 0ns) return fail(HttpError{Kind::Timeout, "timed out"});
  return left;
}

HttpError Transfer::failure() const {
  if (outcome_ == CURLE_OK) return {Kind::Other, "the response ended before its headers did"};
  const CURLcode code = outcome_.value_or(CURLE_FAILED_INIT);
  return {kind_of(code), error_text_[0] ? error_text_.data() : curl_easy_strerror(code)};
}

// Finds its place anew from `body_sent_`. With pieces of 5 and 10 bytes and 7 sent, the first is
// skipped and copying starts at byte 2 of the second. One call copies from one piece at most, and
// libcurl asks again for the rest.
std::size_t Transfer::on_upload(char* buffer, std::size_t, std::size_t size, Transfer* self) {
  self->last_activity_ = now();
  std::size_t skip = self->body_sent_;
  for (std::string_view piece : self->hop_.body) {
    if (skip < piece.size()) {
      const std::size_t copied = piece.copy(buffer, size, skip);
      self->body_sent_ += copied;
      return copied;
    }
    skip -= piece.size();
  }
  return self->body_sent_ == self->body_size_ ? 0 : CURL_READFUNC_ABORT;
}

/// A kept connection turned out dead, and the request starts again on a new one.
int Transfer::on_rewind(Transfer* self, curl_off_t offset, int origin) {
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  // Resetting the counter is enough, since `on_upload` derives its position from it.
  self->body_sent_ = offset;
  return CURL_SEEKFUNC_OK;
}

std::size_t Transfer::on_header(char* line, std::size_t, std::size_t size, Transfer* self) {
  self->last_activity_ = now();
  if (self->headers_complete_) return size;  // A trailer.
  const std::string_view text = trim({line, size});
  // A reason phrase may contain a colon, so the status line is recognised by its prefix.
  if (const std::size_t colon = text.find(':'); colon != text.npos && !text.starts_with("HTTP/")) {
    self->headers_.push_back(
        {std::string(text.substr(0, colon)), std::string(trim(text.substr(colon + 1)))});
  } else if (text.empty()) {
    long status = 0;
    curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    self->status_ = static_cast<int>(status);
    // A blank line ends each block of headers. A status below 200 is interim, such as 100
    // Continue, so its headers are dropped and the next block is awaited. A proxy's answer to
    // CONNECT would look like a final block here if `configure_connection` did not suppress it.
    self->headers_complete_ = status >= 200;
    if (!self->headers_complete_) self->headers_.clear();
  }
  return size;
}

std::size_t Transfer::on_body(char* bytes, std::size_t, std::size_t size, Transfer* self) {
  self->last_activity_ = now();
  self->received_.append(bytes, size);
  return size;
}

}  // namespace dorsk::net
