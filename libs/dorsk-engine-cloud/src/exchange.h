#pragma once

#include "dorsk/base/json_reader.h"
#include "dorsk/core/error.h"
#include "dorsk/models/cloud_catalog.h"
#include "dorsk/net/http.h"

// What every HTTP request to a provider has in common. Each function that quotes the provider
// takes the key, to keep it out of the error.

namespace dorsk::cloud {

using Exchange = net::HttpResult<net::HttpResponse>;

/// A POST to `path` below the provider's base URL, with five minutes for the whole exchange.
net::HttpRequest provider_request(const models::CloudProvider& provider, std::string_view path,
                                  std::string content_type, net::HttpBody body,
                                  std::stop_token stop);

net::Header authorisation(const models::CloudProvider& provider, std::string_view key);

/// `Network` where a later attempt may succeed, otherwise `Engine`.
CoreFailure failure_for(int status);
CoreFailure failure_for(const net::HttpError& error);

/// The start of an error answer's body.
std::string error_excerpt(net::HttpResponse& response, std::string_view key);

/// The response, if its status is no error.
CoreResult<net::HttpResponse> accept_cloud_response(Exchange exchange, std::string_view key);

/// The body of an accepted response.
CoreResult<std::string> classify_cloud_response(Exchange exchange, std::string_view key);

CoreError cloud_json_error(std::string_view error, std::string_view body, std::string_view key);

template <class T>
CoreResult<T> parse_cloud_answer(std::string_view body, std::string_view key) {
  return parse_json_as<T>(body).map_error(
      [&](const std::string& error) { return cloud_json_error(error, body, key); });
}

/// Fails with the provider's message when an event of a streamed answer reports an error.
Result<> check_stream_event(const Json& event, std::string_view key);

/// What a message whose content is null means.
enum class NullContent {
  Malformed,  ///< An answer that only text can give, such as a transcript.
  NoText,     ///< A refusal or a tool call: an error that quotes the model's refusal, if any.
};

/// The failure of a reply that holds only the model's refusal.
Failure<CoreError> model_refused(std::string_view refusal, std::string_view key);

/// The first choice's text.
CoreResult<std::string> parse_chat_completion(std::string_view body, std::string_view key,
                                              NullContent null = NullContent::Malformed);

}  // namespace dorsk::cloud
