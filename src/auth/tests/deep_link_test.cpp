/*
 * Checks which links are accepted as the browser's callback, and what a login attempt makes of
 * them. `start` opens a page through a fake desktop and builds the matching link from the state in
 * its address; outcomes come back as events through a channel. A manual clock drives the deadline,
 * and the server's request count shows whether a code was really sent.
 */
#include "auth/browser_login.h"
#include "auth/callback_query.h"
#include "auth/tests/fixture.h"
#include "dorsk/base/channel.h"
#include "dorsk/net/url.h"
#include "dorsk/testing/manual_clock.h"

namespace dorsk::auth {
namespace {

TEST(DeepLink, OnlyTheExactCallbackIsWellFormed) {
  // The scheme's case and the extra `x` do not matter; `%2D` becomes a hyphen and `+` a space.
  const auto callback = parse_deep_link("Tallowick://auth/callback?x=1&code=a%2Db+c&state=s");
  ASSERT_TRUE(callback);
  EXPECT_EQ(callback->code, "a-b c");

  const std::string place = "tallowick://auth/callback";
  // Besides missing, empty and repeated parameters, this covers a state of 513 characters and any
  // slash, fragment, port, user or scheme that differs from the callback.
  for (const std::string& url : std::vector<std::string>{
           "", place, place + "?code=c", place + "?code=&state=s", place + "?code=c&code=d&state=s",
           place + "?code=c&state=" + std::string(513, 's'), place + "/?code=c&state=s",
           place + "?code=c&state=s#top", "tallowick://auth:1/callback?code=c&state=s",
           "tallowick://me@auth/callback?code=c&state=s", "https://auth/callback?code=c&state=s"}) {
    EXPECT_FALSE(parse_deep_link(url)) << url;
  }
}

class DeepLinkLogin : public AccountFixture {
 protected:
  /// Starts an attempt and gives the link that completes it.
  std::string start() {
    must(browser->start(std::nullopt));
    const std::string query = must(net::Url::parse(opened)).query;
    // Relies on the state being the first parameter of the opened address: everything up to the
    // first `&` is taken.
    return "tallowick://auth/callback?code=c&" + query.substr(0, query.find('&'));  // The state.
  }

  // The wait is bounded, so a missing event fails the comparison instead of hanging the test.
  Json next_outcome() { return outcomes.receive_for(1min).value_or("no event"); }
  static Json outcome(const char* status, Json error = {}) {
    return Json::object({{"status", status}, {"error", error}});
  }

  std::string opened;
  std::atomic<int> focused = 0;
  Channel<Json> outcomes;
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  // Declared last and so destroyed first: its callbacks use the members above.
  std::optional<BrowserLogin> browser{
      std::in_place, *account, clock,
      EventBus([this](std::string_view, const Json& payload) { outcomes.send(payload); }),
      BrowserLogin::Desktop{.open_url =
                                [this](const std::string& url) {
                                  opened = url;
                                  return Result<>();
                                },
                            .focus_main_window = [this] { ++focused; },
                            .deep_link_return = true}};
};

TEST_F(DeepLinkLogin, ALinkIsExchangedOnceAndAgainOnlyAfterAFailure) {
  const std::string link = start();
  EXPECT_THAT(opened, ::testing::EndsWith("&locale=en&return=link"));

  answer_with(HttpServer::reply(500));
  browser->on_deep_link_urls({link});
  EXPECT_EQ(next_outcome(), outcome("failed", "server"));

  answer_with(tokens_reply(token_of("ann")));
  browser->on_deep_link_urls({link, link});
  EXPECT_EQ(next_outcome(), outcome("signed_in"));
  browser.reset();
  EXPECT_EQ(outcomes.size(), 0U);
  // One request for the 500 and one for the success; the repeated link in the second call adds
  // none.
  EXPECT_EQ(server.requests().size(), 2U);
  EXPECT_EQ(focused, 1);
}

TEST_F(DeepLinkLogin, ForgedLinksReachNoServer) {
  const std::string link = start();
  browser->on_deep_link_urls({link + "x"});
  // A good link does not count when something that is no URL arrives with it.
  browser->on_deep_link_urls({link, "no URL"});
  browser->on_deep_link_urls({"tallowick://elsewhere"});
  // One outcome for all three deliveries together.
  EXPECT_EQ(next_outcome(), outcome("failed", "invalid_code"));
  browser.reset();
  EXPECT_EQ(outcomes.size(), 0U);
  EXPECT_THAT(server.requests(), ::testing::IsEmpty());
}

TEST_F(DeepLinkLogin, ALinkThatNothingWaitsForIsAnInterruption) {
  browser->on_deep_link_urls({"tallowick://auth/callback?code=c&state=s"});
  EXPECT_EQ(next_outcome(), outcome("interrupted"));
  EXPECT_TRUE(browser->take_interrupted());
  // Taking the interruption clears it, so it is reported once.
  EXPECT_FALSE(browser->take_interrupted());
}

TEST_F(DeepLinkLogin, AnAttemptEndsAtItsDeadline) {
  start();
  clock->advance(899s);
  // Reopening works one second before the end but buys no time: the attempt still expires at 899 +
  // 1 = 900 s.
  must(browser->reopen());
  clock->advance(1s);
  EXPECT_EQ(next_outcome(), outcome("expired"));
  EXPECT_EQ(error_of(browser->submit_code("c")), "no_attempt");
}

}  // namespace
}  // namespace dorsk::auth
