#pragma once

#include "auth/account.h"
#include "chat/chat_error.h"
#include "chat/chat_request.h"
#include "notes/sync_shell.h"

// The account server's chat about the user's notes. Nothing is kept here, and the server's answers
// are passed on. Calls block. A `locale` other than "ru" means English.

namespace dorsk::chat {

ChatResult<> chat_send(auth::Account& account, const ChatRequest& request);

ChatResult<> chat_prompts(auth::Account& account, std::string_view locale);
/// Without an id, a new one.
ChatResult<> chat_prompt_save(auth::Account& account, const std::optional<std::string>& id,
                              const std::string& title, const std::string& body);
ChatResult<void> chat_prompt_delete(auth::Account& account, const std::string& id);

/// The server summarises its own copy of the note, so that copy must match the local one both
/// before and after.
ChatResult<> conversation_summary(auth::Account& account, notes::SyncShell& libraries,
                                  const std::string& note_id, std::string_view locale);

}  // namespace dorsk::chat
