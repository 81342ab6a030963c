/*
 * Lends libcurl multi handles to transfers and takes them back, so that a later transfer can reuse
 * the connections they hold.
 */
#include "http/connection_pool.h"

namespace dorsk::net {

ConnectionPool::ConnectionPool(Path ca_file) : ca_file_(std::move(ca_file)) {}

ConnectionPool::Driver ConnectionPool::borrow() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) panic("libcurl cannot be initialised");

  auto idle = idle_.lock();
  if (idle->empty()) return Driver(curl_multi_init());
  Driver driver = std::move(idle->back());
  idle->pop_back();
  return driver;
}

void ConnectionPool::give_back(Driver driver) {
  constexpr std::size_t kMostIdle = 4;
  auto idle = idle_.lock_ignoring_poison();
  // With four already idle, the handle is destroyed on return, and its connections close with it.
  if (idle->size() < kMostIdle) idle->push_back(std::move(driver));
}

}  // namespace dorsk::net
