/*
 * Registers the commands for a psychology practice: its clients, their therapy sessions and the
 * drafts that await a decision. Client and session commands turn their arguments into a path, some
 * with a JSON body, and answer with what `PracticeApi` returns. Posts, puts and removals share
 * `Lane::Psychology`, so they run one at a time in the order sent. The gets and the `generate`
 * calls have no lane and may overtake them.
 */
#include "commands/psychology_commands.h"

#include "psychology/practice_api.h"

namespace dorsk::commands {
namespace {

using psychology::PracticeApi;
using psychology::psychology_client_path;
using Text = const std::string&;

// The handlers copy `api`, because the caller's is a local that is gone before the first command
// runs.
void add_client_commands(CommandTable& table, const PracticeApi& api) {
  table.task("psychology_clients_list", {}, [api] { return api.get("/psychology/clients"); });
  table.task("psychology_client_create", Lane::Psychology, {"clientId", "displayName", "notes"},
             [api](Text client, Text display_name, const std::optional<std::string>& notes) {
               // Absent notes are sent as an empty string, so the `notes` key is there in either
               // case.
               return api.post("/psychology/clients",
                               Json::object({{"id", client},
                                             {"displayName", display_name},
                                             {"notes", notes.value_or("")}}));
             });
  // Waits for no change in the lane: to be sure of the new state, ask after the update has been
  // answered.
  table.task("psychology_client_get", {"clientId"},
             [api](Text client) { return api.get(psychology_client_path(client)); });
  table.task("psychology_client_update", Lane::Psychology, {"clientId", "body"},
             [api](Text client, const psychology::PutClientBody& body) {
               return api.put(psychology_client_path(client), body);
             });
  table.task("psychology_client_delete", Lane::Psychology, {"clientId"},
             [api](Text client) { return api.remove(psychology_client_path(client)); });
  // Stays out of the lane, so that a long analysis does not hold back the changes sent after it.
  table.task("psychology_client_analyze", {"clientId", "locale"}, [api](Text client, Text locale) {
    return api.generate(psychology_client_path(client, "/analysis"),
                        Json::object({{"locale", locale}}));
  });
  table.task(
      "psychology_live_outcome", {"clientId", "locale", "segments"},
      [api](Text client, Text locale, const std::vector<psychology::DraftSegment>& segments) {
        return api.generate(psychology_client_path(client, "/live-outcome"),
                            Json::object({{"locale", locale}, {"segments", segments}}));
      });
}

// Sessions are addressed by client and session together, so both ids are needed except for the
// list.
void add_therapy_session_commands(CommandTable& table, const PracticeApi& api) {
  using psychology::psychology_session_path;
  // Static, so that handlers which capture `api` alone can still name it.
  static constexpr std::string_view kApproval = "/outcome-approval";

  table.task("psychology_sessions_list", {"clientId"},
             [api](Text client) { return api.get(psychology_client_path(client, "/sessions")); });
  table.task("psychology_session_get", {"clientId", "sessionId"}, [api](Text client, Text session) {
    return api.get(psychology_session_path(client, session));
  });
  table.task("psychology_session_put", Lane::Psychology, {"clientId", "sessionId", "body"},
             [api](Text client, Text session, Json body) {
               return api.put(psychology_session_path(client, session), std::move(body));
             });
  table.task("psychology_session_delete", Lane::Psychology, {"clientId", "sessionId"},
             [api](Text client, Text session) {
               return api.remove(psychology_session_path(client, session));
             });
  // Approving puts to the path that revoking removes, in the same lane: an approval followed by a
  // revocation ends revoked if both succeed, not the other way round.
  table.task("psychology_session_approve_outcome", Lane::Psychology,
             {"clientId", "sessionId", "body"},
             [api](Text client, Text session, const psychology::ApproveOutcomeBody& body) {
               return api.put(psychology_session_path(client, session, kApproval), body);
             });
  table.task("psychology_session_revoke_outcome", Lane::Psychology, {"clientId", "sessionId"},
             [api](Text client, Text session) {
               return api.remove(psychology_session_path(client, session, kApproval));
             });
}

}  // namespace

// The account behind this local must outlive the table, though the `PracticeApi` itself need not.
void add_practice_commands(CommandTable& table, auth::Account& account) {
  const PracticeApi api(account);
  add_client_commands(table, api);
  add_therapy_session_commands(table, api);
  table.task("psychology_changes", {"since", "limit"},
             [api](std::int64_t since, std::int64_t limit) {
               // A `since` of 5 and a `limit` of 100 ask for
               // `/psychology/changes?since=5&limit=100`. Both are integers, so nothing in the
               // query needs escaping.
               return api.get(fmt::format("/psychology/changes?since={}&limit={}", since, limit));
             });
}

// These handlers hold references, unlike those above, so `bindings`, `drafts` and `decisions` must
// outlive the table.
void add_draft_commands(CommandTable& table, const psychology::SessionBindings& bindings,
                        psychology::PendingDrafts& drafts, psychology::DraftDecisions& decisions) {
  table.quick("psychology_session_context", {},
              [&] { return bindings.psychology_session_context(); });
  // The drafts' key is in the keychain, which may ask the user to unlock it.
  table.task("psychology_pending_list", {}, [&] { return drafts.psychology_pending_list(); });
  table.task("psychology_pending_open", {"draftId"},
             [&](Text id) { return drafts.psychology_pending_open(id); });
  // Text and fields may each be missing, and go on together as one argument.
  table.task("psychology_decide", {"request", "outcomeText", "summaryFields"},
             [&](const psychology::DecideRequest& request, std::optional<std::string> text,
                 std::optional<library::SummaryFields> fields) {
               return decisions.psychology_decide(request, {std::move(text), std::move(fields)});
             });
}

}  // namespace dorsk::commands
