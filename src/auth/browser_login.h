#pragma once

#include <atomic>
#include <deque>

#include "auth/account.h"
#include "auth/loopback_listener.h"
#include "dorsk/base/thread.h"
#include "frontend/event_bus.h"

namespace dorsk::auth {

enum class BrowserLoginError { NoAttempt, InvalidCode, Network, Server, Storage, Expired };

/// Sign-in on the server's own page: the authorization-code flow with a proof key (RFC 7636). The
/// code comes back through a loopback listener, a deep link or the keyboard, whichever is first.
/// At most one attempt is pending. Safe to call from any thread.
class BrowserLogin {
 public:
  /// Its functions are called on any thread.
  struct Desktop {
    std::function<Result<>(const std::string& url)> open_url;
    std::function<void()> focus_main_window;
    /// Whether this program's deep links reach it.
    bool deep_link_return = false;
  };

  BrowserLogin(Account& account, std::shared_ptr<const Clock> clock, EventBus events,
               Desktop desktop);

  /// Replaces a pending attempt. When only the browser fails to open, the new one stays pending.
  Result<> start(const std::optional<std::string>& locale);
  Result<> reopen();
  /// Tells the front end, if an attempt was pending.
  void cancel();
  /// Tells nobody. False when no attempt was pending.
  bool cancel_pending_browser_login();

  /// Blocks for the exchange.
  Result<> submit_code(std::string_view typed);
  /// Returns at once; the outcome is an event. One text that is no URL voids the whole list.
  void on_deep_link_urls(const std::vector<std::string>& urls);

  /// True once after a callback came that nothing waited for, as after a restart.
  bool take_interrupted() { return interrupted_.exchange(false); }

 private:
  struct Attempt;
  using AttemptPtr = std::shared_ptr<Attempt>;

  /// `NotApplied`: another exchange holds the attempt, or it has been replaced.
  enum class Exchange { SignedIn, NotApplied };
  using ExchangeResult = Result<Exchange, BrowserLoginError>;

  Result<AttemptPtr, BrowserLoginError> pending_browser_login();
  bool is_current(const AttemptPtr& attempt) const;
  /// False when it is not the pending one any more.
  bool drop(const AttemptPtr& attempt);
  Result<> open_in_browser(const Attempt& attempt) const;

  void listen(LoopbackListener listener, const AttemptPtr& attempt, const std::stop_token& exit);
  void handle_browser_callback(const std::string& url);
  /// False when it has been taken up before.
  bool remember_callback(const std::string& digest);

  ExchangeResult exchange_browser_code(const AttemptPtr& attempt, const std::string& code);
  ExchangeResult complete(const AttemptPtr& attempt, const Session& session);
  void report(const AttemptPtr& attempt, const ExchangeResult& result) const;
  void emit_signed_in() const;
  void emit_browser_outcome(std::string_view status,
                            std::optional<BrowserLoginError> error = {}) const;

  Account& account_;
  std::shared_ptr<const Clock> clock_;
  EventBus events_;
  Desktop desktop_;
  /// Taken before the account's locks, and even when poisoned: a pointer is never half changed.
  Guarded<AttemptPtr> pending_;
  /// The desktop may deliver a link twice. Oldest first.
  Guarded<std::deque<std::string>> handled_callback_digests_;
  std::atomic<bool> interrupted_ = false;
  TaskGroup tasks_;
};

}  // namespace dorsk::auth
