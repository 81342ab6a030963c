/*
 * Registers the knowledge base commands as tasks that work through the user's account. Uploads,
 * replacements and deletions share a lane and so run in the order sent; listing, reading and
 * suggestions wait for none of them.
 */
#include "commands/kb_commands.h"

#include "kb/knowledge_base.h"

namespace dorsk::commands {
namespace {

kb::Upload take_upload(CommandRequest& request) {
  // Moves the body out, so it can be taken once per request. The headers stay, and a missing one
  // reads as an empty name, since `[]` on a map adds an empty entry.
  return {std::move(request.body), request.headers["x-file-name"]};
}

}  // namespace

void add_kb_commands(CommandTable& table, auth::Account& account) {
  table.task("kb_list", {}, [&] { return kb::kb_list(account); });
  table.task("kb_get", {"id"}, [&](const std::string& id) { return kb::kb_get(account, id); });
  table.task("kb_delete", Lane::KnowledgeBase, {"id"},
             [&](const std::string& id) { return kb::kb_delete(account, id); });
  table.task("kb_upload", Lane::KnowledgeBase, {},
             [&](CommandRequest request) { return kb::kb_upload(account, take_upload(request)); });
  table.task("kb_replace", Lane::KnowledgeBase, {}, [&](CommandRequest request) {
    return kb::kb_replace(account, request.headers["x-document-id"], take_upload(request));
  });

  table.task("kb_suggest", {"request"},
             [&](const Json& request) { return kb::kb_suggest(account, request); });
  table.task("kb_suggest_verify", {"request"},
             [&](const Json& request) { return kb::kb_suggest_verify(account, request); });
  table.task("kb_suggest_outcome", {"request"},
             [&](const Json& request) { return kb::kb_suggest_outcome(account, request); });
}

}  // namespace dorsk::commands
