/*
 * Sends the note requests to the server and sorts the answers into results and error kinds. Each
 * public call builds a request for `sync_request`, which adds the token, renews it once if need
 * be, and turns answers about sign-in or a busy server into errors. What is left is judged by the
 * call itself, and a status it does not expect becomes a Failed error with the call's label.
 */
#include "sync/sync_client.h"

namespace dorsk::sync {
namespace {

using auth::ApiAnswer;

constexpr Duration kRequestLimit = 30s;

std::string note_path(std::string_view id) { return "/conversations/" + encode_path_segment(id); }

bool is_forbidden_as(const ApiAnswer& answer, std::string_view type) {
  return answer.status == 403 && answer.error_type() == type;
}

Failure<SyncError> unexpected_status(std::string_view label, const ApiAnswer& answer) {
  return {{SyncError::Kind::Failed, fmt::format("{}: status {} {}", label, answer.status,
                                                answer.error_type().value_or(""))}};
}

template <class T>
SyncResult<T> read_answer(std::string_view label, const ApiAnswer& answer,
                          std::optional<T> (&read)(const Json&)) {
  if (answer.status != 200) return unexpected_status(label, answer);
  // A missing body and one that the reader rejects end in the same error.
  if (auto record = answer.body ? read(*answer.body) : std::nullopt) return std::move(*record);
  return fail(
      SyncError(SyncError::Kind::Failed, fmt::format("{}: unreadable server answer", label)));
}

}  // namespace

SyncResult<ApiAnswer> SyncClient::send(const auth::ApiRequest& request,
                                       const std::optional<std::string>& token) const {
  // Also covers a refresh that gave no token: nothing is sent then.
  if (!token) return fail(SyncError::Kind::Auth);
  auto answer = account_.send(identity_.base_url, *token, request);
  if (!answer) return fail(SyncError::Kind::Offline);
  return std::move(*answer);
}

SyncResult<ApiAnswer> SyncClient::sync_request(auth::ApiRequest request) const {
  request.timeout = kRequestLimit;
  const auto token = account_.auth_for_identity(identity_);
  ApiAnswer answer = TRY(send(request, token));
  if (answer.status == 401) {
    // The request is repeated once with a new token, and a second 401 ends as Auth below. `token`
    // has a value here, since `send` would have failed without one.
    answer = TRY(send(request, account_.refresh_for_identity(identity_, *token)));
  }
  if (answer.status == 401 || is_forbidden_as(answer, "email_not_verified")) {
    return fail(SyncError::Kind::Auth);
  }
  // Too many requests and server errors (503 / 100 is 5) count as Offline, a state after which the
  // minute's check tries again.
  if (answer.status == 429 || answer.status / 100 == 5) return fail(SyncError::Kind::Offline);
  return answer;
}

SyncResult<std::optional<RemoteNote>> SyncClient::fetch_remote_note(std::string_view id) const {
  const ApiAnswer answer = TRY(sync_request({.path = note_path(id)}));
  // No such note is a valid answer, kept apart from a failure to ask.
  if (answer.status == 404) return std::nullopt;
  RemoteNote remote = TRY(read_answer("get", answer, read_remote_note));
  // The id asked for takes precedence over any in the answer.
  remote.note.meeting.id = id;
  return remote;
}

SyncResult<PushOutcome> SyncClient::push_note(const library::NoteRecord& note) const {
  using enum PushOutcome::Kind;
  const ApiAnswer answer = TRY(
      sync_request({.method = "PUT", .path = note_path(note.meeting.id), .body = note_body(note)}));
  const Json body = answer.body.value_or(Json());
  const auto revision = body["revision"].as_i64();
  // A success without a revision matches none of the cases and ends as an unexpected status.
  if ((answer.status == 200 || answer.status == 201) && revision) {
    return PushOutcome{Stored, *revision, body["merged"].as_bool() == true};
  }
  // Refusals that concern this one note are outcomes and not errors, so they do not look like a
  // failed connection.
  if (answer.status == 410) return PushOutcome{Gone};
  if (answer.status == 413 || answer.status == 422) return PushOutcome{Invalid};
  if (is_forbidden_as(answer, "write_forbidden")) return PushOutcome{Forbidden};
  return unexpected_status("put", answer);
}

SyncResult<ChangesBody> SyncClient::fetch_changes(std::int64_t since, std::uint32_t limit) const {
  const std::string path = fmt::format("/conversations/changes?since={}&limit={}", since, limit);
  return read_answer("changes", TRY(sync_request({.path = path})), read_changes);
}

SyncResult<RemoteDeleteOutcome> SyncClient::delete_remote_note(std::string_view id) const {
  const ApiAnswer answer = TRY(sync_request({.method = "DELETE", .path = note_path(id)}));
  // A note that is already gone counts as deleted, so a repeat after a lost answer succeeds.
  if (answer.status == 204 || answer.status == 404) return RemoteDeleteOutcome::Deleted;
  if (is_forbidden_as(answer, "delete_forbidden")) return RemoteDeleteOutcome::Forbidden;
  return unexpected_status("delete", answer);
}

}  // namespace dorsk::sync
