#include "psychology/practice_api.h"

#include "dorsk/base/text.h"
#include "psychology/vocabulary.h"

namespace dorsk::psychology {
namespace {

constexpr Duration kReadLimit = 15s;
constexpr Duration kWriteLimit = 60s;
constexpr Duration kGenerateLimit = 120s;

Result<void, CommandError> check_id(std::string_view id) {
  if (!is_valid_id(id)) return fail(bad_request_error("Некорректный идентификатор"));
  return {};
}

}  // namespace

ApiPath psychology_client_path(std::string_view client_id, std::string_view suffix) {
  TRY(check_id(client_id));
  return fmt::format("/psychology/clients/{}{}", client_id, suffix);
}

ApiPath psychology_session_path(std::string_view client_id, std::string_view session_id,
                                std::string_view suffix) {
  TRY(check_id(session_id));
  return psychology_client_path(client_id, fmt::format("/sessions/{}{}", session_id, suffix));
}

CommandResult<> PracticeApi::get(const ApiPath& path) const {
  return send(path, {.method = "GET", .timeout = kReadLimit});
}

CommandResult<> PracticeApi::post(const ApiPath& path, Json body) const {
  return send(path, {.method = "POST", .body = std::move(body), .timeout = kWriteLimit});
}

CommandResult<> PracticeApi::put(const ApiPath& path, Json body) const {
  return send(path, {.method = "PUT", .body = std::move(body), .timeout = kWriteLimit});
}

CommandResult<> PracticeApi::remove(const ApiPath& path) const {
  return send(path, {.method = "DELETE", .timeout = kWriteLimit});
}

CommandResult<> PracticeApi::generate(const ApiPath& path, Json body) const {
  return send(path, {.method = "POST", .body = std::move(body), .timeout = kGenerateLimit});
}

CommandResult<> PracticeApi::send(const ApiPath& path, auth::ApiRequest request) const {
  request.path = TRY(path);
  return api_request(*account_, std::move(request), account_key_);
}

std::string error_text(const CommandError& error) {
  return error.message.empty() ? error.code : error.message;
}

Result<ClientCardScope> client_card_scope(const PracticeApi& api, const std::string& client_id) {
  const Json card = TRY(api.get(psychology_client_path(client_id)).map_error(error_text));
  if (card["id"].as_string() != client_id) return fail(kNoClient);

  const auto member = [&](std::string_view name) {
    return std::string(trim(card[name].as_string().value_or("")));
  };
  ClientCardScope scope{member("companyId"), member("region")};
  if (!is_valid_id(scope.company_id)) return fail("Карточка клиента без корректного companyId");
  if (scope.region_id.empty()) return fail("Карточка клиента без региона");
  if (!from_json<auth::Region>(scope.region_id)) return fail("Недопустимый регион карточки");
  return scope;
}

void read_fields(RecordReader& reader, PutClientBody& body) {
  reader.name("PsychologyPutClientBody");
  reader.required("displayName", body.display_name);
  reader.required("notes", body.notes);
  reader.optional("aiAnalysis", body.ai_analysis);
}

Json to_json(const PutClientBody& body) {
  return Json::object({{"displayName", body.display_name},
                       {"notes", body.notes},
                       {"aiAnalysis", body.ai_analysis}});
}

void read_fields(RecordReader& reader, ApproveOutcomeBody& body) {
  reader.name("PsychologyApproveOutcomeBody");
  reader.required("outcomeText", body.outcome_text);
  reader.required("generation", body.generation);
}

Json to_json(const ApproveOutcomeBody& body) {
  return Json::object({{"outcomeText", body.outcome_text}, {"generation", body.generation}});
}

}  // namespace dorsk::psychology
