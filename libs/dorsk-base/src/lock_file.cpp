/*
 * Opens and locks a path in one step: the result is empty when the wait was cancelled, a default
 * File when opening failed, and otherwise the opened file, even after another lock error.
 */
#include "dorsk/base/lock_file.h"

namespace dorsk {

std::optional<File> wait_for_lock_file(const Path& path, const std::stop_token& stop) {
  auto file = File::open(path, File::Mode::Append);
  if (!file) return File();
  const auto locked = file->lock(stop);
  if (!locked && locked.error() == std::errc::operation_canceled) return std::nullopt;
  return std::move(*file);
}

std::optional<File> try_lock_file(const Path& path) {
  const std::stop_source at_once;
  at_once.request_stop();
  return wait_for_lock_file(path, at_once.get_token());
}

}  // namespace dorsk
