#include "updater/minisign.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/signature.h"
#include "dorsk/base/text.h"

namespace dorsk::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

/// A key or a signature: two bytes that name the algorithm, the key's id, and the thing itself.
struct Record {
  std::string algorithm;
  std::string key_id;
  std::string value;
};

Result<Record> parse_record(std::string_view line, std::string_view what) {
  const std::string bytes = from_base64(line).value_or("");
  if (bytes.size() <= 10) return fail("malformed {}", what);
  return Record{bytes.substr(0, 2), bytes.substr(2, 8), bytes.substr(10)};
}

std::vector<std::string> lines_of(std::string_view file) {
  const std::string unwrapped = from_base64(trim(file)).value_or("");
  if (unwrapped.starts_with(kUntrusted)) file = unwrapped;
  std::vector<std::string> lines;
  for (std::string_view line : split(trim(file), '\n')) lines.emplace_back(trim_end(line, '\r'));
  return lines;
}

}  // namespace

Result<std::string> verify_minisign(std::string_view bytes, std::string_view signature_file,
                                    std::string_view public_key) {
  const Record key = TRY(parse_record(lines_of(public_key).back(), "public key"));
  const std::vector<std::string> lines = lines_of(signature_file);
  if (lines.size() != 4 || !lines[2].starts_with(kTrusted)) return fail("malformed signature");
  const Record signature = TRY(parse_record(lines[1], "signature"));
  if (signature.key_id != key.key_id) return fail("the signature was made with another key");

  // "ED" signs the digest of the file; the older "Ed" signs the file itself.
  const bool signed_bytes = signature.algorithm == "ED"
                                ? verify_ed25519(blake2b_512(bytes), signature.value, key.value)
                                : verify_ed25519(bytes, signature.value, key.value);
  std::string comment = lines[2].substr(kTrusted.size());
  if (!signed_bytes ||
      !verify_ed25519(signature.value + comment, from_base64(lines[3]).value_or(""), key.value)) {
    return fail("the signature does not match");
  }
  return comment;
}

}  // namespace dorsk::updater
