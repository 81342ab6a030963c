#include "auth/session_store.h"

namespace dorsk::auth {
namespace {

constexpr const char* kKeychainAccount = "session";

}  // namespace

void read_fields(RecordReader& reader, TokenPair& tokens) {
  reader.required("access", tokens.access);
  reader.required("refresh", tokens.refresh);
  reader.required("expires_at", tokens.expires_at);
}

void read_fields(RecordReader& reader, Session& session) {
  read_fields(reader, session.tokens);
  reader.required("email", session.email);
  reader.required("device_name", session.device_name);
  reader.optional("region", session.region);
  reader.optional("email_verified", session.email_verified);
}

Json to_json(const Session& session) {
  return Json::object({{"access", session.tokens.access},
                       {"refresh", session.tokens.refresh},
                       {"expires_at", session.tokens.expires_at},
                       {"email", session.email},
                       {"device_name", session.device_name},
                       {"region", session.region},
                       {"email_verified", session.email_verified}});
}

SessionStore::SessionStore(std::shared_ptr<platform::Keychain> keychain)
    : keychain_(std::move(keychain)) {}

Result<std::optional<std::string>> SessionStore::read_entry() const {
  auto entry = keychain_->read(kKeychainAccount);
  if (!entry) return fail("Не удалось прочитать системное хранилище учётных данных");
  return entry;
}

Result<std::optional<Session>> SessionStore::load_session() const {
  const auto entry = TRY(read_entry());
  if (!entry) return std::nullopt;
  auto session = parse_json_as<Session>(*entry);
  if (!session) return fail("Сохранённая сессия повреждена");
  return std::move(*session);
}

Result<std::optional<Session>> SessionStore::load_session_unless_corrupt() const {
  auto session = parse_json_as<Session>(TRY(read_entry()).value_or(""));
  if (!session) return std::nullopt;
  return std::move(*session);
}

Result<> SessionStore::store_session(const Session& session) {
  if (!keychain_->write(kKeychainAccount, to_json(session).dump())) {
    return fail("Не удалось сохранить учётные данные в системном хранилище");
  }
  announce_change();
  return {};
}

Result<> SessionStore::delete_session() {
  if (!keychain_->remove(kKeychainAccount)) {
    return fail("Не удалось удалить учётные данные из системного хранилища");
  }
  announce_change();
  return {};
}

void SessionStore::announce_change() const {
  if (const auto hook = hook_.lock(); *hook) (*hook)();
}

}  // namespace dorsk::auth
