/*
 * Exercises files, the rotating FileLogger and the process-wide Log against real temporary
 * folders. names_in turns a folder into a list of names, so a check also catches files that should
 * not be there. The log tests install a logger, capture standard error, and set the logger back to
 * null before they check the output. The death tests run their body in a child process, because it
 * ends there.
 */
#include "dorsk/base/file.h"

#include "dorsk/base/file_logger.h"
#include "dorsk/base/log.h"
#include "dorsk/base/thread.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

using ::testing::ElementsAre;
using testing::error_of;
using testing::must;

std::vector<std::string> names_in(const Path& folder) {
  std::vector<std::string> names;
  for (const Path& path : must(list_folder(folder))) names.push_back(path.filename());
  return names;
}

TEST(File, AFailedAtomicWriteLeavesTheOldContentAndNoLitter) {
  const testing::TempDir dir;
  must(write_file_atomically(dir / "notes", "old"));
  {
    // With a limit of 4, the 3 bytes of "old" would fit but the 11 of "much longer" do not. The
    // limit ends with the block, before the content is read back.
    const testing::ScopedFileSizeLimit full_disk(4);
    EXPECT_FALSE(write_file_atomically(dir / "notes", "much longer"));
  }
  EXPECT_EQ(must(read_file(dir / "notes")), "old");
  EXPECT_THAT(names_in(dir.path()), ElementsAre("notes"));
}

TEST(File, ANulInAPathReachesNoOtherFile) {
  const testing::TempDir dir;
  must(write_file(dir / "a", "kept"));
  // The length of 3 keeps the NUL and the b. Taken as a C string the path would end at "a", so the
  // write would empty that file and remove_tree would delete it; the last check notices either.
  const Path tricky = dir / std::string("a\0b", 3);
  EXPECT_FALSE(write_file(tricky, ""));
  EXPECT_FALSE(remove_tree(tricky));
  EXPECT_EQ(must(read_file(dir / "a")), "kept");
}

TEST(File, AStopRequestEndsTheWaitForALock) {
  const testing::TempDir dir;
  const File holder = must(File::open(dir.path(), File::Mode::Read));
  must(holder.lock());
  std::stop_source stop;
  // Requested before the lock is tried, so the call must give up at once although holder keeps its
  // lock.
  stop.request_stop();
  EXPECT_EQ(error_of(must(File::open(dir.path(), File::Mode::Read)).lock(stop.get_token())),
            std::errc::operation_canceled);
}

TEST(FileLogger, ArchivesBeforeTheLimitAndKeepsTheNewest) {
  const testing::TempDir dir;
  const auto clock = std::make_shared<testing::ManualClock>();
  const std::string stem = "tallowick_" + format_local_time(clock->wall_now(), "%Y-%m-%d_%H-%M-%S");
  must(write_file(dir / "tallowick.log", "full at start"));
  must(write_file(dir / "tallowick_2020-01-01_00-00-00.log", ""));

  FileLogger logger({.dir = dir.path(), .max_bytes = 8, .clock = clock});
  EXPECT_EQ(must(read_file(dir / (stem + ".log"))), "full at start");
  // Each record takes 4 bytes, so two fill a file and records 2, 4 and so on up to 20 each start a
  // new one. These 10 archives follow the one made at the start, so the last is number 11.
  for (int i = 0; i < 22; ++i) logger.write_log_record(fmt::format("{:03}\n", i));

  // The clock is not moved, so the archives share one stamp and differ by number. Pruning in the
  // text order seen here would drop -10 while -9 stayed; it has to go by number.
  EXPECT_THAT(names_in(dir.path()),
              ElementsAre("tallowick.log", stem + "-10.log", stem + "-11.log", stem + "-9.log"));
  EXPECT_EQ(must(read_file(dir / "tallowick.log")), "020\n021\n");
}

TEST(FileLogger, AnArchiveOfAnotherNameSortsByItsWholeName) {
  const testing::TempDir dir;
  // A stamp takes 19 bytes, and here the 19th after the prefix is the first of the two bytes of é,
  // so cutting by length would split the character.
  const std::string odd = "tallowick_" + std::string(18, 'x') + "\u00e9.log";
  for (const std::string& name :
       {odd, std::string("tallowick_0-bad.log"), std::string("tallowick_1999.log")}) {
    must(write_file(dir / name, ""));
  }
  FileLogger logger({.dir = dir.path(), .max_bytes = 1, .keep = 2});
  logger.write_log_record("full\n");
  logger.write_log_record("again\n");

  EXPECT_THAT(names_in(dir.path()), ::testing::Contains(odd));
  EXPECT_THAT(names_in(dir.path()), ::testing::Not(::testing::Contains("tallowick_0-bad.log")));
}

TEST(Log, WritesTheApplicationsRecordsAndPanics) {
  const testing::TempDir dir;
  ::testing::internal::CaptureStderr();
  install_logger(std::make_shared<FileLogger>(FileLogger::Config{dir.path()}));
  Log("app_lib::sync").warn("kept {}", 1);
  // Begins with the same letters as app_lib but is another name, so the filter cannot be a plain
  // prefix match.
  Log("app_library").warn("dropped");
  EXPECT_EQ(error_of(catch_panic([] { panic("broken"); })), "task panicked: broken");
  Log("app").info("{{}} stays as written");
  install_logger(nullptr);
  kAppLog.info("after the file");
  const std::string standard_error = ::testing::internal::GetCapturedStderr();

  const std::string file = must(read_file(dir / "tallowick.log"));
  EXPECT_THAT(file,
              ::testing::MatchesRegex("\\[[-0-9]{10} [:0-9]{8}]\\[WARN]\\[app_lib::sync] kept 1\n"
                                      "\\[.{19}]\\[ERROR]\\[app_lib::logging] panic at "
                                      ".*file_test.cpp:[0-9]+:[0-9]+: broken\n"
                                      "\\[.{19}]\\[INFO]\\[app] \\{} stays as written\n"));
  EXPECT_THAT(standard_error, ::testing::StartsWith(file));
  EXPECT_THAT(standard_error.substr(file.size()),
              ::testing::MatchesRegex("\\[.{19}]\\[INFO]\\[app_lib] after the file\n"));
}

TEST(Log, RecordsFromManyThreadsStayWholeWhileLoggersAreSwapped) {
  const testing::TempDir first;
  const testing::TempDir second;
  const auto first_logger = std::make_shared<FileLogger>(FileLogger::Config{first.path()});
  const auto second_logger = std::make_shared<FileLogger>(FileLogger::Config{second.path()});
  ::testing::internal::CaptureStderr();
  {
    TaskGroup tasks;
    for (int writer = 0; writer < 4; ++writer) {
      tasks.spawn("writer", [writer](std::stop_token) {
        for (int i = 0; i < 200; ++i) kAppLog.info("writer {} record {}", writer, i);
      });
    }
    // The last round has i at 99, which is odd, so second_logger stays installed and receives the
    // record written after the join.
    for (int i = 0; i < 100; ++i) install_logger(i % 2 == 0 ? first_logger : second_logger);
    tasks.join();
  }
  kAppLog.info("writer 0 record 200");
  install_logger(nullptr);
  const std::string standard_error = ::testing::internal::GetCapturedStderr();

  const std::string record = "(\\[.{19}]\\[INFO]\\[app_lib] writer [0-3] record [0-9]+\n)";
  // Four writers with 200 records each and the final one make 801; a torn or mixed line would
  // break the match.
  EXPECT_THAT(standard_error, ::testing::MatchesRegex(record + "{801}"));
  // A record goes to whichever logger is installed at that moment, so a file may hold few or none,
  // and one that cannot be read counts as empty.
  for (const testing::TempDir* dir : {&first, &second}) {
    EXPECT_THAT(read_file(*dir / "tallowick.log").value_or(""),
                ::testing::MatchesRegex(record + "*"));
  }
  EXPECT_THAT(must(read_file(second / "tallowick.log")), ::testing::EndsWith("record 200\n"));
}

TEST(LogDeathTest, AnInstalledLoggerStillWritesWhileTheProcessExits) {
  const testing::TempDir dir;
  const auto log_at_exit = [&] {
    // Registered before the logger exists, this runs after everything made later is destroyed.
    std::atexit([] { kAppLog.info("at exit"); });
    install_logger(std::make_shared<FileLogger>(FileLogger::Config{dir.path()}));
    kAppLog.info("running");
    std::exit(0);
  };
  // A fresh process, so that the logger is made after the handler.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // This style starts the test binary anew for the child. The flag holds for the whole program, so
  // the old style is put back afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(log_at_exit(), ::testing::ExitedWithCode(0), "running\n.*\\[app_lib] at exit\n");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(LogDeathTest, APanicInsideTheLoggerDoesNotDeadlock) {
  struct FatalClock final : Clock {
    Instant now() const override { return {}; }
    bool sleep_for(Duration, std::stop_token) const override { return true; }
    // A panic cannot unwind out of a noexcept function, so the process ends here, and the message
    // must have reached standard error by then.
    WallTime wall_now() const noexcept override { panic("inside the logger"); }
  };
  const testing::TempDir dir;
  const auto log_and_die = [&] {
    install_panic_hook();
    install_logger(std::make_shared<FileLogger>(FileLogger::Config{
        .dir = dir.path(), .max_bytes = 1, .clock = std::make_shared<FatalClock>()}));
    kAppLog.info("rotates");
  };
  EXPECT_DEATH(log_and_die(), "panic at .*inside the logger");
}

}  // namespace
}  // namespace dorsk
