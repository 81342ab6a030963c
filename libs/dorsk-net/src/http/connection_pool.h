#pragma once

#include <curl/curl.h>

#include <vector>

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"
#include "dorsk/base/scope.h"

namespace dorsk::net {

/// A libcurl multi handle keeps its connections open, but serves one thread at a time. So each
/// transfer borrows one and gives it back.
class ConnectionPool {
 public:
  using Driver = CHandle<CURLM, curl_multi_cleanup>;

  explicit ConnectionPool(Path ca_file);

  const Path& ca_file() const { return ca_file_; }
  Driver borrow();
  void give_back(Driver driver);

 private:
  Path ca_file_;
  Guarded<std::vector<Driver>> idle_;
};

}  // namespace dorsk::net
