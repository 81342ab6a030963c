#pragma once

#include "dorsk/core/error.h"
#include "dorsk/models/cloud_catalog.h"
#include "dorsk/net/http.h"

namespace dorsk::cloud {

/// What is unset is left to the model.
struct CompletionOptions {
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> frequency_penalty;
  std::optional<double> presence_penalty;
  std::optional<std::uint32_t> max_tokens;
};

/// One model behind an OpenAI-compatible chat-completions endpoint. A request blocks for at most
/// five minutes and is never retried.
struct ChatClient {
  net::HttpClient http;
  models::CloudProvider provider;
  std::string api_key;
  std::string model;
  CompletionOptions options;
  std::stop_token stop;

  /// The first choice's text; the empty text when there is no choice. A message without text (a
  /// refusal or a tool call) is an Engine failure that quotes the model's refusal, if it gave one.
  CoreResult<std::string> request_chat_completion(std::string_view system,
                                                  std::string_view user) const;

  /// Hands over each piece of the reply as it arrives, and answers the whole. A reply that is cut
  /// short is a failure, and so is one that is only a refusal, as above.
  CoreResult<std::string> stream_chat_completion(
      std::string_view system, std::string_view user,
      const std::function<void(std::string_view)>& on_piece) const;
};

}  // namespace dorsk::cloud
