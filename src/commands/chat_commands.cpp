/*
 * Registers the chat commands, which hand their arguments to the chat functions on threads of
 * their own. Each call goes through one wrapper, so that a panic reaches the front end in the same
 * form as an ordinary chat failure.
 */
#include "commands/chat_commands.h"

#include "chat/chat.h"
#include "frontend/command_error.h"

namespace dorsk::commands {
namespace {

using Text = const std::string&;

/// These commands fail only with a kind, even when they panic.
template <class Operation, class... Arguments>
auto run(Operation operation, Arguments&... arguments) {
  // Capturing by reference is enough, since the operation is called before this returns.
  return fail_on_panic(chat::ChatErrorKind::Other, [&] { return operation(arguments...); });
}

}  // namespace

void add_chat_commands(CommandTable& table, auth::Account& account, notes::SyncShell& libraries) {
  table.task("chat_send", {"request"}, [&](const chat::ChatRequest& request) {
    return run(chat::chat_send, account, request);
  });
  // Reading the prompts is in no lane, so it may overtake a save or a deletion that was sent
  // earlier and is still running.
  table.task("chat_prompts", {"locale"},
             [&](Text locale) { return run(chat::chat_prompts, account, locale); });
  // Saving and deleting share a lane: a deletion sent after a save of the same prompt starts only
  // once that save has finished.
  table.task("chat_prompt_save", Lane::ChatPrompts, {"id", "title", "body"},
             [&](const std::optional<std::string>& id, Text title, Text body) {
               return run(chat::chat_prompt_save, account, id, title, body);
             });
  table.task("chat_prompt_delete", Lane::ChatPrompts, {"id"},
             [&](Text id) { return run(chat::chat_prompt_delete, account, id); });
  table.task("conversation_summary", {"id", "locale"}, [&](Text id, Text locale) {
    return run(chat::conversation_summary, account, libraries, id, locale);
  });
}

}  // namespace dorsk::commands
