#include "commands/account_commands.h"

#include "auth/password_sign_in.h"
#include "flags/call_settings.h"
#include "frontend/command_error.h"

namespace dorsk::commands {
namespace {

using Text = const std::string&;

constexpr const char* kInternal = "internal";

}  // namespace

void add_sign_in_commands(CommandTable& table, auth::Account& account,
                          auth::BrowserLogin& browser) {
  // These wait for the server, yet the browser attempt that they replace is ended in order, so that
  // a browser sign-in started after them stays pending.
  table.staged("auth_login", {"email", "password", "deviceName"},
               [&](Text email, Text password, Text device_name) {
                 browser.cancel_pending_browser_login();
                 return [&, credentials = auth::Credentials{email, password, device_name}](
                            const std::stop_token&) { return auth_login(account, credentials); };
               });
  const auto register_localized = [&](Text email, Text password, Text device_name, Text locale) {
    browser.cancel_pending_browser_login();
    return [&, credentials = auth::Credentials{email, password, device_name}, locale](
               const std::stop_token&) { return register_account(account, credentials, locale); };
  };
  table.staged("auth_register_localized", {"email", "password", "deviceName", "locale"},
               register_localized);
  table.staged("auth_register", {"email", "password", "invite", "deviceName"},
               [register_localized](Text email, Text password, Text /*invite*/, Text device_name) {
                 return register_localized(email, password, device_name, "en");
               });
  table.staged("auth_logout", {}, [&] {
    browser.cancel_pending_browser_login();
    return [&](const std::stop_token&) { return auth_logout(account); };
  });
  // The session is read from the keychain, which may ask the user to unlock it, and the region is
  // changed under the session's lock, which a token refresh holds across its request.
  table.task("auth_session_state", {}, [&] { return auth_session_snapshot(account); });
  table.task("auth_refresh", {}, [&] { return auth_refresh(account); });
  table.task("auth_regions", {}, [&] { return auth_regions(account); });
  table.task("auth_select_region", {"region"},
             [&](auth::Region region) { return account.select_region(region); });

  table.quick("auth_browser_start", {"locale"},
              [&](const std::optional<std::string>& locale) { return browser.start(locale); });
  table.quick("auth_browser_reopen", {}, [&] { return browser.reopen(); });
  table.quick("auth_browser_cancel", {}, [&] { browser.cancel(); });
  table.quick("auth_take_interrupted", {}, [&] { return browser.take_interrupted(); });
  table.task("auth_browser_submit_code", {"code"}, [&](Text code) {
    return fail_on_panic(kInternal, [&] { return browser.submit_code(code); });
  });
}

void add_account_commands(CommandTable& table, auth::Account& account, auth::BrowserLogin& browser,
                          auth::AccountStatusCheck& status,
                          std::vector<auth::LocalDataPurge> purges) {
  table.task("auth_account_status", {"local"}, [&](std::optional<bool> local) {
    return fail_on_panic(kInternal,
                         [&] { return local == true ? status.local() : status.online(); });
  });
  table.task("auth_forgot_password", {"email"}, [&](Text email) {
    return fail_on_panic(kInternal, [&] { return forgot_password(account, email); });
  });
  table.task("auth_change_email", {"newEmail", "password"}, [&](Text new_email, Text password) {
    return fail_on_panic(kInternal, [&] { return change_email(account, new_email, password); });
  });
  table.task("auth_resend_verification", {}, [&] {
    return fail_on_panic(kInternal, [&] { return resend_verification(account); });
  });
  table.task("auth_delete_account", {"password"}, [&, purges = std::move(purges)](Text password) {
    return fail_on_panic(kInternal,
                         [&] { return delete_account(account, browser, password, purges); });
  });
}

void add_server_settings_commands(CommandTable& table, auth::Account& account,
                                  const flags::FeatureFlags& flags) {
  table.task("config_flags", {"locale"}, [&](Text locale) { return flags.config_flags(locale); });
  table.task("call_settings_get", {}, [&] { return flags::call_settings_get(account); });
  table.task("call_settings_put", {"settings"}, [&](const flags::CallSettings& settings) {
    return flags::call_settings_put(account, settings);
  });
}

}  // namespace dorsk::commands
