#pragma once

#include <atomic>
#include <functional>
#include <map>

#include "dorsk/base/file.h"
#include "dorsk/base/thread.h"

namespace dorsk::testing {

/// A plain-text HTTP server on the loopback interface whose answers are raw bytes, so that they
/// can be as broken as a test likes. Tests of TLS and of real protocols are in tests/.
class HttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  ///< Names in lower case.
    std::string body;
  };

  struct Reply {
    std::string bytes;
    bool close = false;  ///< Otherwise the connection stays open, silent until the next request.
  };

  /// A well-formed reply; each line of `headers` ends in CRLF.
  static Reply reply(int status, std::string_view body = "", std::string_view headers = "");

  /// `handler` runs on one thread for each connection.
  explicit HttpServer(std::function<Reply(const Request&)> handler);

  std::string url(std::string_view target = "") const;
  std::vector<Request> requests() const { return requests_.get(); }
  int connections() const { return connections_; }

 private:
  void serve(const File& connection);

  std::function<Reply(const Request&)> handler_;
  Guarded<std::vector<Request>> requests_;
  std::atomic<int> connections_ = 0;
  File listener_;
  std::uint16_t port_ = 0;
  TaskGroup tasks_;
};

}  // namespace dorsk::testing
