#include "sync/sync_pass.h"

#include "auth/tests/fixture.h"
#include "dorsk/library/sync_state.h"

namespace dorsk::sync {
namespace {

using testing::HttpServer;
using testing::must;

class SyncPassTest : public auth::AccountFixture {
 protected:
  void SetUp() override { sign_in(auth::token_of("ann")); }

  std::int64_t cursor() { return must(library::read_sync_cursor(*library.lock())); }

  library::SharedLibrary library{must(library::LibraryStore::open_in_memory()),
                                 library::kLibraryPoisoned};
  SyncClient client{*account, {server.url("/v1"), "ann"}};
};

// A feed that says there is more but no longer moves on would otherwise be asked for ever.
TEST_F(SyncPassTest, APullEndsWhereTheFeedStopsMovingAndKeepsItsPlace) {
  for (const int stuck_at : {5, 3}) {
    must(library::write_sync_cursor(*library.lock(), 0));
    std::atomic<int> pages = 0;
    handler.set([&](const HttpServer::Request&) {
      // Gives up after a few pages, so that a pass that keeps asking fails instead of hanging.
      const int page = ++pages;
      if (page > 3) return HttpServer::reply(503);
      const int next_since = page == 1 ? 5 : stuck_at;
      return HttpServer::reply(
          200, fmt::format(R"({{"items":[],"next_since":{},"has_more":true}})", next_since));
    });

    EXPECT_TRUE(sync_notes(library, client)) << stuck_at;
    EXPECT_EQ(pages, 2) << stuck_at;
    EXPECT_EQ(cursor(), 5) << stuck_at;
  }
  EXPECT_EQ(server.requests().at(1).target, "/v1/conversations/changes?since=5&limit=200");
}

}  // namespace
}  // namespace dorsk::sync
