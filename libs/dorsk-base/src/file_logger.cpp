/*
 * Appends log lines to a live file and moves it aside under a time-stamped name when the next line
 * would pass the size limit. Lines come either from spdlog through `sink_it_` or directly through
 * `write_line`; both end in `append`, which must run with `mutex_` held. Each rotation also
 * deletes the oldest archives beyond the number to keep. Errors are not reported to the caller.
 */
#include "dorsk/base/file_logger.h"

#include <algorithm>

#include "dorsk/base/numbers.h"
#include "log_sinks.h"

namespace dorsk {
namespace {

constexpr std::string_view kArchivePrefix = "tallowick_";
constexpr std::string_view kArchiveSuffix = ".log";
// The length of a stamp such as "2024-05-01_10-20-30", as `rotate_log` formats it.
constexpr std::size_t kStampSize = 19;

struct Archive {
  std::string stamp;
  std::uint64_t index = 0;  ///< Counts from 1 within one second.
  Path path;

  // Compares the stamp, then the index as a number, so archive 10 follows archive 9; as text,
  // "-10" would sort before "-2".
  auto operator<=>(const Archive&) const = default;
};

/// A name of no known form keeps the empty stamp and so counts as the oldest.
Archive parse_archive_name(const Path& path, std::string_view middle) {
  const auto cuts_a_character = [&] { return (middle[kStampSize] & 0xC0) == 0x80; };
  // A bare stamp has index 1. The size test comes first, so the lambda never reads past the end.
  if (middle.size() <= kStampSize || cuts_a_character()) return {std::string(middle), 1, path};
  const auto index = parse_u64(middle.substr(kStampSize + 1));
  if (middle[kStampSize] != '-' || !index) return {.path = path};
  return {std::string(middle.substr(0, kStampSize)), *index, path};
}

/// Oldest first.
std::vector<Archive> list_log_archives(const Path& dir) {
  std::vector<Archive> archives;
  for (const Path& path : list_folder(dir).value_or(std::vector<Path>())) {
    const std::string name = path.filename();
    if (!name.starts_with(kArchivePrefix) || !name.ends_with(kArchiveSuffix)) continue;
    // Cannot wrap below zero: the prefix contains no dot, so it cannot overlap the suffix.
    const std::size_t size = name.size() - kArchivePrefix.size() - kArchiveSuffix.size();
    archives.push_back(parse_archive_name(path, name.substr(kArchivePrefix.size(), size)));
  }
  std::sort(archives.begin(), archives.end());
  return archives;
}

Path next_archive_path(const Path& dir, const std::string& stamp) {
  std::uint64_t index = 1;
  for (const Archive& archive : list_log_archives(dir)) {
    // One above the highest index, not the number of archives, so a gap left by a deleted one
    // cannot lead to a name in use.
    if (archive.stamp == stamp) index = std::max(index, archive.index + 1);
  }
  const std::string counter = index == 1 ? "" : fmt::format("-{}", index);
  return dir / fmt::format("{}{}{}{}", kArchivePrefix, stamp, counter, kArchiveSuffix);
}

}  // namespace

FileLogger::FileLogger(Config config) : sink_(std::make_shared<Sink>(std::move(config))) {}

void FileLogger::write_log_record(std::string_view line) { sink_->write_line(line); }

FileLogger::Sink::Sink(Config config)
    : base_sink(make_record_formatter()), config_(std::move(config)) {
  // A live file left full by an earlier run is archived before the first line.
  if (size_of_file(live_path()).value_or(0) >= config_.max_bytes) rotate_log();
}

void FileLogger::Sink::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  append(line);
}

// spdlog's `base_sink` already holds `mutex_` when it calls this, so it is not locked here.
void FileLogger::Sink::sink_it_(const spdlog::details::log_msg& record) {
  spdlog::memory_buf_t line;
  formatter_->format(record, line);
  append(std::string_view(line.data(), line.size()));
}

Path FileLogger::Sink::live_path() const { return config_.dir / "tallowick.log"; }

void FileLogger::Sink::append(std::string_view line) {
  // With a limit of 100 and 90 written, a line of 10 still fits and one of 11 rotates first. Lines
  // are not split.
  if (written_ + line.size() > config_.max_bytes) rotate_log();
  if (!file_) open();
  if (file_ && file_->write_all(line)) {
    written_ += line.size();
  } else {
    // The failed line is dropped. Closing the file makes the next line try to open it afresh.
    file_.reset();
    written_ = 0;
  }
}

void FileLogger::Sink::open() {
  auto file = File::open(live_path(), File::Mode::Append);
  if (!file) return;
  // Appending continues an existing file, so its bytes count towards the limit.
  written_ = file->size().value_or(0);
  file_ = std::move(*file);
}

void FileLogger::Sink::rotate_log() {
  // Closed before the rename, because an open descriptor would follow the file to its archive name
  // and later lines would go there.
  file_.reset();
  written_ = 0;
  const std::string stamp = format_local_time(config_.clock->wall_now(), "%Y-%m-%d_%H-%M-%S");
  (void)rename_path(live_path(), next_archive_path(config_.dir, stamp));

  const std::vector<Archive> archives = list_log_archives(config_.dir);
  // The sum avoids an unsigned subtraction that would wrap with fewer archives than `keep`. With 7
  // archives and 5 to keep, it removes the first 2, the oldest.
  for (std::size_t i = 0; i + config_.keep < archives.size(); ++i) {
    (void)remove_file(archives[i].path);
  }
}

}  // namespace dorsk
