/*
 * Keeps the session as one JSON entry in the keychain and mirrors that entry's raw text in
 * `known_`. A remembered read is served from the mirror only while the mark in `change_file_`
 * equals the one stored beside it. Writes and removals go to the keychain first, then renew mark
 * and mirror, then call the hook. `known_` is never locked across a keychain call, so an unlock
 * prompt does not hold up remembered reads.
 */
#include "auth/session_store.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/log.h"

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
  // Entries without these two fields still load, with the defaults of `Session`: global and
  // verified.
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

SessionStore::SessionStore(Path change_file, std::shared_ptr<platform::Keychain> keychain)
    : change_file_(std::move(change_file)), keychain_(std::move(keychain)) {}

Result<std::optional<std::string>> SessionStore::read_entry(Reading reading) const {
  // Read before the keychain, so that a change that comes between is noticed by the next read.
  std::string change_mark = read_change_mark();
  std::uint64_t generation = 0;
  {
    const auto known = known_.lock();
    // The outer optional tells whether anything is known; an inner none means nobody is signed in,
    // and is answered from memory too.
    if (reading == Reading::Remembered && known->entry && known->change_mark == change_mark) {
      return *known->entry;
    }
    generation = known->generation;
  }
  auto entry = keychain_->read(kKeychainAccount);
  if (!entry) return fail("Не удалось прочитать системное хранилище учётных данных");
  remember(*entry, std::move(change_mark), generation);
  return entry;
}

std::string SessionStore::read_change_mark() const { return read_file(change_file_).value_or(""); }

void SessionStore::remember(std::optional<std::string> entry, std::string change_mark,
                            std::uint64_t generation) const {
  const auto known = known_.lock();
  // Say a read starts at generation 4 and a sign-out makes it 5 while the keychain waits: the
  // older entry is dropped here, or it would bring the session back in memory.
  if (known->generation != generation) return;
  *known = {std::move(entry), std::move(change_mark), generation + 1};
}

void SessionStore::remember_change(std::optional<std::string> entry) {
  const std::string change_mark = to_hex(random_bytes(8));
  // The keychain has already changed by now, so a failure here does not fail the write; it only
  // costs the mirror.
  if (const auto marked = write_file_atomically(change_file_, change_mark); !marked) {
    kAppLog.warn("dorsk: other programs may not notice the new session: {}",
                 marked.error().message());
    return forget();
  }
  const auto known = known_.lock();
  *known = {std::move(entry), change_mark, known->generation + 1};
}

/// After a write that failed, which may or may not have reached the keychain.
void SessionStore::forget() const {
  // Raising the generation also keeps a read already under way from filling the mirror with what
  // it found.
  const auto known = known_.lock();
  *known = {std::nullopt, "", known->generation + 1};
}

Result<std::optional<Session>> SessionStore::load_session(Reading reading) const {
  const auto entry = TRY(read_entry(reading));
  if (!entry) return std::nullopt;
  auto session = parse_json_as<Session>(*entry);
  if (!session) return fail("Сохранённая сессия повреждена");
  return std::move(*session);
}

Result<std::optional<Session>> SessionStore::load_session_unless_corrupt(Reading reading) const {
  // Only damage is taken for none; a keychain that cannot be read still ends in an error.
  auto session = parse_json_as<Session>(TRY(read_entry(reading)).value_or(""));
  if (!session) return std::nullopt;
  return std::move(*session);
}

Result<> SessionStore::store_session(const Session& session) {
  std::string entry = to_json(session).dump();
  // Keychain before mark: the other way round, another program could read the old entry and
  // remember it under the new mark.
  if (!keychain_->write(kKeychainAccount, entry)) {
    forget();
    return fail("Не удалось сохранить учётные данные в системном хранилище");
  }
  remember_change(std::move(entry));
  announce_change();
  return {};
}

Result<> SessionStore::delete_session() {
  if (!keychain_->remove(kKeychainAccount)) {
    forget();
    return fail("Не удалось удалить учётные данные из системного хранилища");
  }
  remember_change(std::nullopt);
  announce_change();
  return {};
}

void SessionStore::announce_change() const {
  if (const auto hook = hook_.lock(); *hook) (*hook)();
}

}  // namespace dorsk::auth
