/*
 * Signs a user in through the browser. start puts a new Attempt into `pending_`, spawns a task
 * that waits on a loopback port, and opens the page. The code then arrives through listen,
 * handle_browser_callback or submit_code, and all three pass it to exchange_browser_code and on to
 * complete, which stores the session. Whether a late result still counts is decided by comparing
 * its Attempt pointer with the one in `pending_`. The two background paths report by event,
 * whereas submit_code returns its errors.
 */
#include "auth/browser_login.h"

#include <algorithm>
#include <array>

#include "auth/callback_query.h"
#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"
#include "frontend/command_error.h"

namespace dorsk::auth {

// The slot, the listener task and running exchanges share it, so it may outlive its place in the
// slot. Once start has published it, only `listener_cancel` and `exchange_busy` change, which is
// why the other fields are read without a lock.
struct BrowserLogin::Attempt {
  std::string state;
  std::string code_verifier;
  std::string start_url;
  std::string base_url;
  Region region;
  Instant deadline;
  std::stop_source listener_cancel;
  std::atomic<bool> exchange_busy = false;

  /// Empties `slot`, and stops the listener of the attempt in it.
  static void end(AttemptPtr& slot) {
    if (slot) std::exchange(slot, nullptr)->listener_cancel.request_stop();
  }
};

namespace {

using Error = BrowserLoginError;

constexpr Duration kAttemptLifetime = 900s;
constexpr std::size_t kRememberedCallbacks = 32;
constexpr const char* kDeviceName = "orv-ik-desktop";

// The names stand in the order of the enum, so a new error needs its name at the same position:
// Storage is 4 and gives "storage".
std::string error_name(Error error) {
  constexpr std::array kNames{"no_attempt", "invalid_code", "network",
                              "server",     "storage",      "expired"};
  return kNames.at(static_cast<std::size_t>(error));
}

Result<std::string> random_secret() {
  const auto bytes = catch_panic([] { return random_bytes(32); });
  if (!bytes) return fail("random_unavailable");
  return to_base64(*bytes, Base64::UrlSafe);
}

/// Leaves only letters and digits, which survive whatever the address passes through.
std::string escape(std::string_view base64url) {
  return replace_all(replace_all(base64url, "-", "%2D"), "_", "%5F");
}

std::string_view page_locale(const std::optional<std::string>& wanted) {
  // Only an exact match counts: "ru-RU", or no wish at all, gives "en". The result can thus go
  // into the URL unescaped.
  for (const std::string_view locale : {"ru", "zh-Hans", "zh-Hant"}) {
    if (wanted == locale) return locale;
  }
  return "en";
}

bool is_absolute_url(std::string_view text) {
  const std::string scheme = to_ascii_lower(text.substr(0, text.find(':')));
  return contains(text, ':') && scheme[0] >= 'a' && scheme[0] <= 'z' &&
         scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") == scheme.npos;
}

struct Exchanged {
  TokenPair tokens;
  std::string email;
};

void read_fields(RecordReader& reader, Exchanged& exchanged) {
  read_fields(reader, exchanged.tokens);
  reader.required("email", exchanged.email);
}

Result<Exchanged, Error> exchanged_from(const net::HttpResult<ApiAnswer>& answer) {
  if (!answer) return fail(Error::Network);
  // Tested before the body, since body_as is empty for a status outside 200 to 299 and a wrong
  // code would otherwise count as Server, as a 500 does.
  if (answer->status == 400) return fail(Error::InvalidCode);
  auto exchanged = answer->body_as<Exchanged>();
  if (!exchanged) return fail(Error::Server);
  return std::move(*exchanged);
}

}  // namespace

BrowserLogin::BrowserLogin(Account& account, std::shared_ptr<const Clock> clock, EventBus events,
                           Desktop desktop)
    : account_(account),
      clock_(std::move(clock)),
      events_(std::move(events)),
      desktop_(std::move(desktop)) {}

Result<> BrowserLogin::start(const std::optional<std::string>& locale) {
  const auto attempt = std::make_shared<Attempt>();
  attempt->region = TRY(account_.current_region(Reading::Remembered));
  attempt->base_url = TRY(account_.api_base_url(attempt->region));
  attempt->state = TRY(random_secret());
  attempt->code_verifier = TRY(random_secret());
  // The port is part of the address, so the listener has to be open before `start_url` is built. A
  // failure up to here leaves the former attempt pending.
  auto listener = LoopbackListener::open();
  if (!listener) return fail("listener_failed");
  attempt->start_url = fmt::format(
      "{}/auth/browser/start?state={}&challenge={}&port={}&locale={}{}", attempt->base_url,
      escape(attempt->state), escape(to_base64(sha256(attempt->code_verifier), Base64::UrlSafe)),
      listener->port(), page_locale(locale), desktop_.deep_link_return ? "&return=link" : "");
  attempt->deadline = clock_->now() + kAttemptLifetime;

  AttemptPtr replaced = std::exchange(*pending_.lock_ignoring_poison(), attempt);
  Attempt::end(replaced);

  auto body = [this, attempt,
               listener = std::move(*listener)](const std::stop_token& exit) mutable {
    listen(std::move(listener), attempt, exit);
  };
  if (!catch_panic([&] { tasks_.spawn("auth-browser-listener", std::move(body)); })) {
    return fail("listener_failed");
  }
  return open_in_browser(*attempt);
}

Result<> BrowserLogin::reopen() {
  return open_in_browser(*TRY(pending_browser_login().map_error(error_name)));
}

void BrowserLogin::cancel() {
  if (cancel_pending_browser_login()) emit_browser_outcome("cancelled");
}

bool BrowserLogin::cancel_pending_browser_login() {
  const auto slot = pending_.lock_ignoring_poison();
  // Read before `end` empties the slot. The deadline is not looked at, so an expired attempt that
  // nobody has noticed still counts as pending.
  const bool was_pending = *slot != nullptr;
  Attempt::end(*slot);
  return was_pending;
}

Result<> BrowserLogin::submit_code(std::string_view typed) {
  const AttemptPtr attempt = TRY(pending_browser_login().map_error(error_name));
  const std::string code(trim(typed));
  if (code.empty() || code.size() > kMaxCallbackValueSize) {
    return fail(error_name(Error::InvalidCode));
  }
  if (TRY(exchange_browser_code(attempt, code).map_error(error_name)) == Exchange::NotApplied) {
    return fail(error_name(Error::NoAttempt));
  }
  emit_signed_in();
  return {};
}

void BrowserLogin::on_deep_link_urls(const std::vector<std::string>& urls) {
  if (!std::ranges::all_of(urls, is_absolute_url)) return;
  for (const std::string& url : urls) {
    tasks_.spawn("auth-deep-link",
                 [this, url](const std::stop_token&) { handle_browser_callback(url); });
  }
}

Result<BrowserLogin::AttemptPtr, Error> BrowserLogin::pending_browser_login() {
  const auto slot = pending_.lock_ignoring_poison();
  if (!*slot) return fail(Error::NoAttempt);
  // The deadline itself is already too late. The first call after it gets Expired and empties the
  // slot, so the next one gets NoAttempt.
  if (clock_->now() < (*slot)->deadline) return *slot;
  Attempt::end(*slot);
  return fail(Error::Expired);
}

bool BrowserLogin::is_current(const AttemptPtr& attempt) const {
  return *pending_.lock_ignoring_poison() == attempt;
}

bool BrowserLogin::drop(const AttemptPtr& attempt) {
  // Comparing and ending under one lock lets just one caller succeed per attempt, so listen and
  // exchange_browser_code do not both report the same expiry.
  const auto slot = pending_.lock_ignoring_poison();
  if (*slot != attempt) return false;
  Attempt::end(*slot);
  return true;
}

Result<> BrowserLogin::open_in_browser(const Attempt& attempt) const {
  if (!desktop_.open_url(attempt.start_url)) return fail("browser_open_failed");
  return {};
}

void BrowserLogin::listen(LoopbackListener listener, const AttemptPtr& attempt,
                          const std::stop_token& exit) {
  const std::stop_callback cancel_at_exit(exit, [&] { attempt->listener_cancel.request_stop(); });
  const auto code = std::move(listener).wait_for_browser_callback(
      attempt->state, *clock_, attempt->deadline, attempt->listener_cancel.get_token());
  // The listening socket is closed by now. If the exchange fails on the network, the attempt stays
  // pending and can still be finished by a deep link or a typed code. A cancelled wait emits
  // nothing here; cancel sends its own event.
  if (code) {
    report(attempt, exchange_browser_code(attempt, *code));
  } else if (code.error() == LoopbackListener::Ending::Expired && drop(attempt)) {
    emit_browser_outcome("expired");
  }
}

void BrowserLogin::handle_browser_callback(const std::string& url) {
  const std::string digest = sha256(url);
  // Comes before parsing, so a malformed link that is delivered twice is reported once.
  if (!remember_callback(digest)) return;
  const auto callback = parse_deep_link(url);
  if (!callback) return emit_browser_outcome("failed", Error::InvalidCode);

  const auto attempt = pending_browser_login();
  if (!attempt) {
    // There is no usable attempt, which includes one that has just expired. The front end hears
    // "interrupted" only if the store can be loaded and holds no session.
    const auto session = account_.sessions().load_session_unless_corrupt();
    if (!session || session->has_value()) return;
    interrupted_ = true;
    return emit_browser_outcome("interrupted");
  }
  if (!equals_in_constant_time(callback->state, (*attempt)->state)) return;

  const ExchangeResult result = exchange_browser_code(*attempt, callback->code);
  // Forgetting the digest lets the same link be tried again, for instance after a network error.
  if (result != Exchange::SignedIn) std::erase(*handled_callback_digests_.lock(), digest);
  report(*attempt, result);
}

bool BrowserLogin::remember_callback(const std::string& digest) {
  const auto digests = handled_callback_digests_.lock();
  if (std::ranges::count(*digests, digest) > 0) return false;
  if (digests->size() == kRememberedCallbacks) digests->pop_front();
  digests->push_back(digest);
  return true;
}

BrowserLogin::ExchangeResult BrowserLogin::exchange_browser_code(const AttemptPtr& attempt,
                                                                 const std::string& code) {
  if (!is_current(attempt)) return fail(Error::NoAttempt);
  if (clock_->now() >= attempt->deadline && drop(attempt)) return fail(Error::Expired);
  // The atomic exchange returns the former value, so true means that another thread is at work.
  // This return comes before `release` exists: clearing the flag here would let a third exchange
  // in while the first still runs.
  if (attempt->exchange_busy.exchange(true)) return Exchange::NotApplied;
  const ScopeExit release([&] { attempt->exchange_busy = false; });

  const ApiRequest request{.method = "POST",
                           .path = "/auth/browser/exchange",
                           .body = Json::object({{"code", code},
                                                 {"code_verifier", attempt->code_verifier},
                                                 {"device_name", kDeviceName}})};
  // `pending_` is not locked during the request, so a cancellation need not wait for the network;
  // complete checks the attempt again.
  Exchanged exchanged = TRY(exchanged_from(account_.send(attempt->base_url, "", request)));
  return complete(attempt, {.tokens = std::move(exchanged.tokens),
                            .email = std::move(exchanged.email),
                            .device_name = kDeviceName,
                            .region = attempt->region,
                            .email_verified = true});
}

/// The attempt stays locked across the write, so a cancellation comes wholly before or after it.
BrowserLogin::ExchangeResult BrowserLogin::complete(const AttemptPtr& attempt,
                                                    const Session& session) {
  const auto slot = pending_.lock_ignoring_poison();
  if (*slot != attempt) return Exchange::NotApplied;
  return fail_on_panic(Error::Storage, [&]() -> ExchangeResult {
    const auto lock = account_.sessions().lock_for_change();
    // Read once the account's lock is held, since waiting for it may use up the remaining time. A
    // failed store returns before `end`, so the attempt stays pending for another try.
    const bool expired = clock_->now() >= attempt->deadline;
    if (!expired && !account_.sessions().store_session(session)) return fail(Error::Storage);
    Attempt::end(*slot);
    if (expired) return fail(Error::Expired);
    return Exchange::SignedIn;
  });
}

void BrowserLogin::report(const AttemptPtr& attempt, const ExchangeResult& result) const {
  // Expired is tested before is_current because the attempt has left the slot by then. Other
  // errors are dropped if the attempt was cancelled or replaced meanwhile, and NotApplied is
  // silent too.
  if (result) {
    if (*result == Exchange::SignedIn) emit_signed_in();
  } else if (result.error() == Error::Expired) {
    emit_browser_outcome("expired");
  } else if (is_current(attempt)) {
    emit_browser_outcome("failed", result.error());
  }
}

void BrowserLogin::emit_signed_in() const {
  desktop_.focus_main_window();
  emit_browser_outcome("signed_in");
}

void BrowserLogin::emit_browser_outcome(std::string_view status, std::optional<Error> error) const {
  // Both keys are present in each event: a network failure gives {"status": "failed", "error":
  // "network"}, and a success has null as its error.
  events_.emit_to_frontend(
      "auth://browser",
      Json::object({{"status", status}, {"error", error ? Json(error_name(*error)) : Json()}}));
}

}  // namespace dorsk::auth
