#pragma once

#include "auth/api_client.h"

namespace dorsk::psychology {

/// A path on the server, or `bad_request` for an id that may not go into one.
using ApiPath = CommandResult<std::string>;

ApiPath psychology_client_path(std::string_view client_id, std::string_view suffix = {});
ApiPath psychology_session_path(std::string_view client_id, std::string_view session_id,
                                std::string_view suffix = {});

/// The practice's records on the server; nothing of them is kept here. Calls block.
class PracticeApi {
 public:
  /// With `account_key`, nothing is sent as any other account.
  explicit PracticeApi(auth::Account& account, std::optional<std::string> account_key = {})
      : account_(&account), account_key_(std::move(account_key)) {}

  CommandResult<> get(const ApiPath& path) const;
  CommandResult<> post(const ApiPath& path, Json body) const;
  CommandResult<> put(const ApiPath& path, Json body) const;
  CommandResult<> remove(const ApiPath& path) const;
  /// A POST that waits for a language model.
  CommandResult<> generate(const ApiPath& path, Json body) const;

 private:
  CommandResult<> send(const ApiPath& path, auth::ApiRequest request) const;

  auth::Account* account_;
  std::optional<std::string> account_key_;
};

/// For a caller that fails with a text: the message, or the code when the server gave none.
std::string error_text(const CommandError& error);

struct ClientCardScope {
  std::string company_id;
  std::string region_id;
};

/// Fetches the client's card, and checks that it is that client's and well formed.
Result<ClientCardScope> client_card_scope(const PracticeApi& api, const std::string& client_id);

struct PutClientBody {
  std::string display_name;
  std::string notes;
  Json ai_analysis;
};

struct ApproveOutcomeBody {
  std::string outcome_text;
  std::int64_t generation = 0;
};

void read_fields(RecordReader& reader, PutClientBody& body);
void read_fields(RecordReader& reader, ApproveOutcomeBody& body);
Json to_json(const PutClientBody& body);
Json to_json(const ApproveOutcomeBody& body);

}  // namespace dorsk::psychology
