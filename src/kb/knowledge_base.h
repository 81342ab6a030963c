#pragma once

#include "auth/api_client.h"

// The user's documents on the account server, and the suggestions that it draws from them. Both
// are passed through without being looked at. Calls block.

namespace dorsk::kb {

/// A file as the front end hands it over.
struct Upload {
  std::optional<std::string> bytes;
  std::string encoded_name;  ///< Percent-encoded.
};

CommandResult<> kb_list(auth::Account& account);
CommandResult<> kb_get(auth::Account& account, const std::string& id);
CommandResult<> kb_delete(auth::Account& account, const std::string& id);
CommandResult<> kb_upload(auth::Account& account, const Upload& upload);
CommandResult<> kb_replace(auth::Account& account, const std::string& id, const Upload& upload);

CommandResult<> kb_suggest(auth::Account& account, const Json& request);
CommandResult<> kb_suggest_verify(auth::Account& account, const Json& request);
CommandResult<> kb_suggest_outcome(auth::Account& account, const Json& request);

}  // namespace dorsk::kb
