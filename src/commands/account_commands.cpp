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
  // A sign-in, a registration or a sign-out replaces a pending browser attempt. In the account's
  // lane, an attempt started before one of them is ended by it, and one started after it waits
  // for its answer and stays pending.
  table.task("auth_login", Lane::Account, {"email", "password", "deviceName"},
             [&](Text email, Text password, Text device_name) {
               browser.cancel_pending_browser_login();
               return auth_login(account, auth::Credentials{email, password, device_name});
             });
  const auto register_localized = [&](Text email, Text password, Text device_name, Text locale) {
    browser.cancel_pending_browser_login();
    return register_account(account, auth::Credentials{email, password, device_name}, locale);
  };
  table.task("auth_register_localized", Lane::Account,
             {"email", "password", "deviceName", "locale"}, register_localized);
  table.task("auth_register", Lane::Account, {"email", "password", "invite", "deviceName"},
             [register_localized](Text email, Text password, Text /*invite*/, Text device_name) {
               return register_localized(email, password, device_name, "en");
             });
  table.task("auth_logout", Lane::Account, {}, [&] {
    browser.cancel_pending_browser_login();
    return auth_logout(account);
  });
  // The session is read from the keychain, which may ask the user to unlock it, and the region is
  // changed under the session's lock, which a token refresh holds across its request.
  table.task("auth_session_state", {}, [&] { return auth_session_snapshot(account); });
  table.task("auth_refresh", Lane::Account, {}, [&] { return auth_refresh(account); });
  table.task("auth_regions", {}, [&] { return auth_regions(account); });
  table.task("auth_select_region", Lane::Account, {"region"},
             [&](auth::Region region) { return account.select_region(region); });

  // An attempt is made for the region of its start. Its code is exchanged off the lane, so that a
  // cancel ends an attempt whose exchange waits for the server.
  table.quick("auth_browser_start", Lane::Account, {"locale"},
              [&](const std::optional<std::string>& locale) { return browser.start(locale); });
  table.quick("auth_browser_reopen", {}, [&] { return browser.reopen(); });
  table.quick("auth_browser_cancel", Lane::Account, {}, [&] { browser.cancel(); });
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
  // A reset goes to the server of the region chosen before it.
  table.task("auth_forgot_password", Lane::Account, {"email"}, [&](Text email) {
    return fail_on_panic(kInternal, [&] { return forgot_password(account, email); });
  });
  // These act for the account that was signed in when they were sent, and fail when it has
  // changed meanwhile, so they need not wait for a sign-in; among themselves they keep their order.
  table.task("auth_change_email", Lane::AccountChanges, {"newEmail", "password"},
             [&](Text new_email, Text password) {
               return fail_on_panic(kInternal,
                                    [&] { return change_email(account, new_email, password); });
             });
  table.task("auth_resend_verification", Lane::AccountChanges, {}, [&] {
    return fail_on_panic(kInternal, [&] { return resend_verification(account); });
  });
  table.task("auth_delete_account", Lane::AccountChanges, {"password"},
             [&, purges = std::move(purges)](Text password) {
               return fail_on_panic(
                   kInternal, [&] { return delete_account(account, browser, password, purges); });
             });
}

void add_server_settings_commands(CommandTable& table, auth::Account& account,
                                  const flags::FeatureFlags& flags) {
  table.task("config_flags", {"locale"}, [&](Text locale) { return flags.config_flags(locale); });
  table.task("call_settings_get", {}, [&] { return flags::call_settings_get(account); });
  table.task("call_settings_put", Lane::CallSettings, {"settings"},
             [&](const flags::CallSettings& settings) {
               return flags::call_settings_put(account, settings);
             });
}

}  // namespace dorsk::commands
