/*
 * Holds the state of one HTTP exchange between the caller and libcurl. `wait_for_headers` comes
 * first; once it succeeds, `status` and `headers` describe the final response, and `read` yields
 * the body until it returns an empty view. libcurl holds a pointer to the Transfer for its
 * callbacks, so the object can be neither copied nor moved.
 */
#pragma once

#include <array>

#include "dorsk/base/clock.h"
#include "dorsk/net/http.h"
#include "dorsk/net/url.h"
#include "http/connection_pool.h"

namespace dorsk::net {

/// What differs between a request and the redirects that follow it.
struct Hop {
  std::string method;
  std::string url;
  Headers headers;
  // Views into the caller's request body, which must outlive the upload.
  std::vector<std::string_view> body;
};

/// One request and its response, driven by the thread that waits for it.
class Transfer {
 public:
  Transfer(std::shared_ptr<ConnectionPool> pool, const HttpRequest& request, Hop hop,
           std::optional<Instant> deadline);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  /// Afterwards the request's body is no longer looked at.
  HttpResult<> wait_for_headers();
  HttpResult<std::string_view> read();

  int status() const { return status_; }
  const std::string& url() const { return hop_.url; }
  const Headers& headers() const { return headers_; }

 private:
  template <class Value>
  void set(CURLoption option, Value value) {
    curl_easy_setopt(easy_.get(), option, value);
  }

  void configure_connection(const HttpRequest& request);
  void configure_request();

  HttpResult<> run_until(const std::function<bool()>& enough);
  HttpResult<Duration> time_left() const;
  HttpError failure() const;

  static std::size_t on_upload(char* buffer, std::size_t, std::size_t size, Transfer* self);
  static int on_rewind(Transfer* self, curl_off_t offset, int origin);
  static std::size_t on_header(char* line, std::size_t, std::size_t size, Transfer* self);
  static std::size_t on_body(char* bytes, std::size_t, std::size_t size, Transfer* self);

  std::shared_ptr<ConnectionPool> pool_;
  ConnectionPool::Driver driver_;
  // libcurl keeps pointers to this list and to `error_text_` without copying them. Both are
  // declared before `easy_`, so they are destroyed after it.
  CHandle<curl_slist, curl_slist_free_all> header_lines_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  CHandle<CURL, curl_easy_cleanup> easy_;

  Hop hop_;
  std::size_t body_size_ = 0;
  std::size_t body_sent_ = 0;
  std::stop_token stop_;
  std::optional<Instant> deadline_;
  std::optional<Duration> stall_timeout_;
  Instant last_activity_;

  int status_ = 0;
  Headers headers_;
  bool headers_complete_ = false;
  // Filled by `on_body`; `read` swaps it with `delivered_`, which backs the view the caller holds.
  std::string received_;
  std::string delivered_;
  // Empty while the transfer is still running.
  std::optional<CURLcode> outcome_;
};

}  // namespace dorsk::net
