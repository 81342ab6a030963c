/*
 * Works out whose data is being handled, from the server's address and the claims in the access
 * token. jwt_claim decodes the token, ApiContext builds identities from the result, and
 * account_key shortens an identity to a name fit for files.
 */
#include "auth/identity.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk::auth {
namespace {

std::optional<std::string> jwt_claim(std::string_view token, std::string_view name) {
  const auto segments = split(token, '.');
  if (segments.size() < 2) return std::nullopt;
  const auto payload = from_base64(trim_end(segments[1], '='), Base64::UrlSafe);
  if (!payload) return std::nullopt;
  // A payload that is no JSON falls back to a default Json and ends like a claim that is missing,
  // empty or not a string: as none.
  const Json claims = Json::parse(*payload).value_or(Json());
  const std::string_view value = claims[name].as_string().value_or("");
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool AccountIdentity::operator==(const AccountIdentity& other) const {
  return trim_end(base_url, '/') == trim_end(other.base_url, '/') && subject == other.subject;
}

std::string account_key(const AccountIdentity& identity) {
  // The slashes are trimmed as in operator==, so equal identities share a key. The line break
  // keeps the two parts apart: "ab" with "c" must not give the same key as "a" with "bc".
  const std::string name =
      fmt::format("{}\n{}", trim_end(identity.base_url, '/'), identity.subject);
  return to_hex(sha256(name).substr(0, 8));
}

std::string library_db_file_name(std::string_view account_key) {
  return fmt::format("library-{}.db", account_key);
}

std::optional<std::string> jwt_subject(std::string_view token) { return jwt_claim(token, "sub"); }

std::optional<std::string> jwt_family_id(std::string_view token) {
  return jwt_claim(token, "family_id");
}

std::optional<AccountIdentity> ApiContext::identity() const {
  auto subject = jwt_subject(access_token);
  if (!subject) return std::nullopt;
  return AccountIdentity{base_url, std::move(*subject)};
}

std::optional<AccountAccess> ApiContext::access() const {
  auto owner = identity();
  auto family_id = jwt_family_id(access_token);
  if (!owner || !family_id) return std::nullopt;
  return AccountAccess{std::move(*owner), std::move(*family_id), region};
}

bool ApiContext::same_account(const ApiContext& other) const {
  // The tokens themselves are not compared: a refresh changes them while the account stays the
  // same.
  return region == other.region && email == other.email && identity() == other.identity();
}

}  // namespace dorsk::auth
