#include "fuzzing.h"
#include "updater/feed.h"
#include "updater/minisign.h"
#include "updater/version.h"

using namespace dorsk;

namespace {

// Made with the real tool; the seeds hold the files.
constexpr std::string_view kPublicKey = "RWSiHbjXh1XMH4nK/HSAkxPW3pWszOEqmahpZ6872mAyLmWbgB9g7KGA";
constexpr std::string_view kSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUSiHbjXh1XMH1n0dtis7kO1xoXmBOY5GkuhuUEOLjlMRGqz2ZiC1ezzg57cSrBkgLVpIaQ//"
    "UEDUN2HTL+gkF2XJzcRMFOTbwY=\n"
    "trusted comment: version:1.10.0\n"
    "lFvK8cXMs3PVOLu3YnCJKwslxoZfE9JNWIRFcXMJk00bttM7xv90Ar/I9mfUJrTdCiHDGx83v65iEHJL+jrzCg==\n";
constexpr std::string_view kSigned = "program";

}  // namespace

// As the feed's answer, as a signature file and as a public key.
FUZZ(bytes) {
  if (const auto release = updater::read_feed_answer(bytes, "1.9.0"); release && *release) {
    fuzzing::require(updater::is_newer_version((*release)->version, "1.9.0").value_or(false));
  }
  if (const auto comment = updater::verify_minisign(kSigned, bytes, kPublicKey)) {
    fuzzing::require(comment->starts_with("version:1.10.0"));
  }
  (void)updater::verify_minisign(kSigned, kSignature, bytes);
  fuzzing::require(updater::verify_minisign(bytes, kSignature, kPublicKey).has_value() ==
                   (bytes == kSigned));
}
