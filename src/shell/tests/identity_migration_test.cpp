/*
 * Runs the migration on folders in a temporary root, then checks the outcomes, the notice and
 * which content lies where. The times passed in are small numbers such as 7, so that they can be
 * recognised in the marker and in the name of a profile set aside. Contents such as "old" and
 * "new" tell which of two folders a file came from.
 */
#include "shell/identity_migration.h"

#include "dorsk/base/thread.h"
#include "dorsk/testing/testing.h"
#include "shell/migration_report.h"

namespace dorsk::shell {
namespace {

using testing::must;
using Outcome = MigrationResult::Outcome;

class Migration : public ::testing::Test {
 protected:
  void put(const Path& name, std::string_view content = "kept") const {
    must(create_folder((root / name).parent_path()));
    must(write_file(root / name, content));
  }
  std::string content(const Path& name) const { return content_of(root / name); }
  // A file that cannot be read gives "missing", so a wrong place shows up as a plain mismatch.
  static std::string content_of(const Path& path) { return read_file(path).value_or("missing"); }

  testing::TempDir root;
};

TEST_F(Migration, MovesDataAndProfileOnceHoweverManyStartTogether) {
  put("com.dorsk.desktop/library.db");
  put("WebKit/com.dorsk.desktop/storage", "old");
  put("WebKit/com.tallowick.desktop/storage", "new");
  // The empty target must be removed to make way for the data, while the new profile above has
  // content and must be set aside.
  must(create_folder(root / "com.tallowick.desktop"));

  std::atomic<int> moved = 0;
  TaskGroup starts;
  for (int i = 0; i < 4; ++i) {
    // Whoever gets the lock first moves everything. The other three find no old data folder and a
    // marker that says "done", so they report Nothing and give no notice.
    starts.spawn("start", [&](std::stop_token) {
      const MigrationResult result = migrate_identity(root.path(), 7);
      EXPECT_EQ(identity_migration_notice(result), nullptr);
      if (result.data.outcome == Outcome::Moved) ++moved;
    });
  }
  starts.join();

  EXPECT_EQ(moved, 1);
  EXPECT_EQ(content("com.tallowick.desktop/library.db"), "kept");
  EXPECT_EQ(content("WebKit/com.tallowick.desktop/storage"), "old");
  EXPECT_EQ(content("WebKit/com.tallowick.desktop.replaced-7/storage"), "new");
  EXPECT_EQ(content("com.tallowick.desktop/identifier-migration.json"),
            R"({"at":7,"from":"com.dorsk.desktop","webview":"done"})");
}

TEST_F(Migration, LeavesTwoFoldersWithContentAlone) {
  put("com.dorsk.desktop/library.db", "old");
  put("com.tallowick.desktop/library.db", "new");
  const MigrationResult result = migrate_identity(root.path(), 7);
  EXPECT_EQ(identity_migration_notice(result)["kept_both_path"],
            (root / "com.dorsk.desktop").string());
  // The new folder is the one in use, although the notice names the old one.
  EXPECT_EQ(must(read_file(result.data_dir / "library.db")), "new");
}

TEST_F(Migration, KeepsUsingAnOldFolderThatCannotBeMoved) {
  put("elsewhere/library.db");
  // The link is not a real directory, so the data step fails. The file can still be read through
  // it, which shows that `data_dir` stays at the old name.
  std::filesystem::create_directory_symlink(root / "elsewhere", root / "com.dorsk.desktop");
  const MigrationResult result = migrate_identity(root.path(), 7);
  EXPECT_EQ(identity_migration_notice(result)["data_failed"], true);
  EXPECT_EQ(must(read_file(result.data_dir / "library.db")), "kept");
}

TEST_F(Migration, AFailedProfileMoveIsTriedAgainAtTheNextStart) {
  // The last folder blocks the first start: the new profile has content, and its name for setting
  // aside at time 7 is taken. At time 8 that name ends in `.replaced-8`, which is free.
  for (const char* folder :
       {"com.dorsk.desktop", "WebKit/com.dorsk.desktop", "WebKit/com.tallowick.desktop",
        "WebKit/com.tallowick.desktop.replaced-7"}) {
    put(Path(folder) / "file");
  }
  EXPECT_EQ(identity_migration_notice(migrate_identity(root.path(), 7))["profile_failed"], true);
  EXPECT_EQ(migrate_identity(root.path(), 8).profile.outcome, Outcome::Moved);
  // The second start finished the work at 8, but the marker keeps the time of the first.
  EXPECT_THAT(content("com.tallowick.desktop/identifier-migration.json"),
              ::testing::StartsWith(R"({"at":7,)"));
}

TEST_F(Migration, GoesOnWithoutTheLock) {
  put("com.dorsk.desktop/library.db");
  // A folder under the lock file's name cannot be opened for appending, so taking the turn fails.
  must(create_folder(root / "com.tallowick.desktop.migration-lock"));
  ::testing::internal::CaptureStderr();
  const MigrationResult result = migrate_identity(root.path(), 7);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::StartsWith("identity migration: no lock, migrating without it: "));
  EXPECT_EQ(result.data.outcome, Outcome::Moved);
  EXPECT_EQ(content("com.tallowick.desktop/library.db"), "kept");
}

TEST_F(Migration, ReadsTheMarkerWithoutTrustingIt) {
  const Path marker = root / "com.tallowick.desktop/identifier-migration.json";
  const std::string done = R"({"at":9,"from":"com.dorsk.desktop","webview":"done"})";
  struct Case {
    std::string content;
    Outcome outcome;
    std::string detail;
    std::string afterwards;
  };
  // No case has an old data folder or an old profile, so the marker alone decides. The two pending
  // ones end as "done" with time 9, because -5 and "soon" are not usable times. The array and the
  // misspelt "Pending" must be left as they were.
  for (const auto& [content, outcome, detail, afterwards] : std::vector<Case>{
           {"[]", Outcome::Failed,
            fmt::format("the migration marker is unreadable: {}: not a JSON object",
                        marker.string()),
            "[]"},
           {R"({"at":-5,"from":"com.dorsk.desktop","webview":"pending"})", Outcome::Nothing, "",
            done},
           {R"({"at":"soon","webview":"pending"})", Outcome::Nothing, "", done},
           {R"({"webview":"Pending"})", Outcome::Nothing, "", R"({"webview":"Pending"})"},
       }) {
    put(marker.lexically_relative(root.path()), content);
    const MigrationResult result = migrate_identity(root.path(), 9);
    EXPECT_EQ(result.data.outcome, Outcome::Nothing) << content;
    EXPECT_EQ(result.profile.outcome, outcome) << content;
    EXPECT_EQ(result.profile.detail, detail) << content;
    EXPECT_EQ(content_of(marker), afterwards) << content;
  }
}

}  // namespace
}  // namespace dorsk::shell
