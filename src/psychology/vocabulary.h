#pragma once

#include <string_view>

#include "auth/api_request.h"
#include "dorsk/base/guarded.h"

namespace dorsk::psychology {

// Failures that the front end has its own words for.
inline constexpr const char* kBadId = "psychology_bad_id";
inline constexpr const char* kNoClient = "psychology_no_client";
inline constexpr const char* kScopeUnknown = "psychology_scope_unknown";
inline constexpr const char* kScopeMismatch = "psychology_scope_mismatch";
inline constexpr const char* kDraftMissing = "psychology_draft_missing";
inline constexpr const char* kDraftCorrupt = "psychology_draft_corrupt";
inline constexpr const char* kDraftExpired = "psychology_draft_expired";
inline constexpr PoisonText kStatePoisoned{"psychology_state_poisoned"};

/// Of a client, a company, a session or a draft: safe as it stands in a URL and in a file name.
inline bool is_valid_id(std::string_view id) {
  return id.size() <= 128 && auth::is_path_segment(id);
}

}  // namespace dorsk::psychology
