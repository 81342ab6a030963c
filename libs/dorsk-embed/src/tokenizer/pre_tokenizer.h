#pragma once

#include <functional>

#include "dorsk/base/json.h"

namespace dorsk::embed {

using Words = std::vector<std::string>;

/// Cuts a text that is not empty into words, none of them empty; no token spans two of them.
using PreTokenizer = std::function<Result<Words>(std::string_view)>;

/// Null describes the pre-tokenizer that leaves the text whole.
Result<PreTokenizer> load_pre_tokenizer(const Json& json);

}  // namespace dorsk::embed
