/*
 * Sends questions, stored prompts and summary requests to the account server, and returns the
 * reply's JSON or a ChatErrorKind. Requests go through send_chat_request, which needs a session
 * with an identity, and replies whose content matters go on through body_of. An id that becomes
 * part of a path is checked before anything is sent. Only the summary touches the local library,
 * which it reads both before and after its request.
 */
#include "chat/chat.h"

#include "auth/api_client.h"
#include "dorsk/library/sync_state.h"

namespace dorsk::chat {
namespace {

using auth::ApiAnswer;
using auth::ApiRequest;
using enum ChatErrorKind;

// Only an exact "ru" passes: "ru-RU" and an empty locale both give "en". The result is therefore
// one of two fixed words, which chat_prompts can put into its query string without escaping.
std::string_view server_locale(std::string_view locale) { return locale == "ru" ? "ru" : "en"; }

ChatResult<std::string> chat_prompt_path(const std::string& id) {
  if (!auth::is_path_segment(id)) return fail(Other);
  return "/chat/prompts/" + id;
}

/// The server's answer, if it is a success. With `expected`, nothing is sent as anyone else.
ChatResult<ApiAnswer> send_chat_request(auth::Account& account, ApiRequest request,
                                        const std::optional<auth::AccountIdentity>& expected = {}) {
  // A session that can't be read and a session that isn't there both become nullopt here, and so
  // both end as Auth.
  const auto context = account.session_api_context().value_or(std::nullopt);
  // `expected` guards against a change of account between the caller's own look at the identity
  // and this one: the request then fails before it is sent.
  if (!context || !context->identity() || (expected && context->identity() != expected)) {
    return fail(Auth);
  }
  request.connect_timeout = 10s;
  request.timeout = 70s;
  auto answer = send_authorised(account, *context, request);
  if (!answer) return fail(is_transport_failure(answer.error()) ? Offline : Auth);
  // Error statuses are turned into a kind here, so body_of only ever sees successful answers.
  if (!answer->is_success()) return fail(error_kind_of(*answer));
  return std::move(*answer);
}

/// Only a body that really is empty counts as null: a null summary erases the stored one.
ChatResult<> body_of(ApiAnswer answer) {
  if (answer.reading == ApiAnswer::Reading::Failed) return fail(Offline);
  if (answer.reading == ApiAnswer::Reading::Empty) return Json();
  // Reached when the reading neither failed nor was empty, yet left no body. Returning null here
  // would make it look like an empty reply.
  if (!answer.body) return fail(Other);
  return std::move(*answer.body);
}

// The result has two layers. A failure of the library call is Other, while a successful call that
// finds no synced generation is NotSynced. A note synced at generation 7 gives 7.
ChatResult<std::int64_t> note_sync_generation(notes::SyncShell& libraries,
                                              const std::string& account_key,
                                              const std::string& note_id) {
  const auto generation = libraries.with_account_library(
      account_key, [&](library::LibraryStore& store) { return synced_generation(store, note_id); });
  if (!generation) return fail(Other);
  if (!*generation) return fail(NotSynced);
  return **generation;
}

}  // namespace

ChatResult<> chat_send(auth::Account& account, const ChatRequest& request) {
  return body_of(TRY(send_chat_request(account, {"POST", "/chat", Json(request)})));
}

ChatResult<> chat_prompts(auth::Account& account, std::string_view locale) {
  const std::string path = fmt::format("/chat/prompts?locale={}", server_locale(locale));
  return body_of(TRY(send_chat_request(account, {"GET", path})));
}

// The id picks between creating and replacing: without one this is POST /chat/prompts, and with
// "p1" it is PUT /chat/prompts/p1. An id that can't be a path segment ends as Other with nothing
// sent.
ChatResult<> chat_prompt_save(auth::Account& account, const std::optional<std::string>& id,
                              const std::string& title, const std::string& body) {
  ApiRequest request{"POST", "/chat/prompts", Json::object({{"title", title}, {"body", body}})};
  if (id) {
    request.method = "PUT";
    request.path = TRY(chat_prompt_path(*id));
  }
  return body_of(TRY(send_chat_request(account, std::move(request))));
}

ChatResult<void> chat_prompt_delete(auth::Account& account, const std::string& id) {
  const std::string path = TRY(chat_prompt_path(id));
  // The reply's body is not looked at: a success status is enough.
  TRY(send_chat_request(account, {"DELETE", path}));
  return {};
}

ChatResult<> conversation_summary(auth::Account& account, notes::SyncShell& libraries,
                                  const std::string& note_id, std::string_view locale) {
  if (!auth::is_path_segment(note_id)) return fail(Other);
  // The identity is taken once and used for the library key as well as for the request, so the
  // generation and the summary belong to the same account.
  const auto identity = account.current_account_identity();
  if (!identity) return fail(Auth);
  const std::string key = account_key(*identity);
  const std::int64_t generation = TRY(note_sync_generation(libraries, key, note_id));

  const ApiRequest request{"POST", fmt::format("/conversations/{}/summary", note_id),
                           Json::object({{"locale", server_locale(locale)}})};
  const Json answer = TRY(body_of(TRY(send_chat_request(account, request, identity))));
  // The note may have changed while the server worked. If the generation was 4 before the request
  // and is 5 now, the summary may not fit the local text, so it is dropped as NotSynced.
  if (TRY(note_sync_generation(libraries, key, note_id)) != generation) return fail(NotSynced);
  return Json::object({{"account", key},
                       {"summary", answer["summary"]},
                       {"summaryFields", answer["summaryFields"]},
                       {"version", generation}});
}

}  // namespace dorsk::chat
