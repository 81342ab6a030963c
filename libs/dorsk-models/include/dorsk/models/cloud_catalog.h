#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dorsk::models {

/// How files and chats are sent to a provider's base URL.
enum class CloudProtocol { OpenAi, Gemini, Chat };

/// "openai", "gemini" or "chat": the form that is shown and stored.
std::string_view protocol_name(CloudProtocol protocol);

/// What a provider's live socket speaks. There is no session for `DashScopeRealtime`.
enum class RealtimeProtocol { OpenAiRealtime, Speechmatics, GeminiLive, DashScopeRealtime };

struct CloudModel {
  std::string id;
  std::string name;
  std::string description;
  bool streaming = false;  ///< Usable over a realtime socket.
  bool batch = false;      ///< Usable for files, and so for live windows.
  bool recommended = false;
  bool diarizes = false;
};

struct CloudProvider {
  std::string id;
  std::string name;
  std::string base_url;
  std::string keys_url;  ///< The page where a user gets a key.
  CloudProtocol protocol = CloudProtocol::OpenAi;
  std::optional<RealtimeProtocol> realtime;
  std::vector<CloudModel> models;
  std::optional<std::string> realtime_url;  ///< Replaces the protocol's usual address.
  std::string auth_header = "Authorization";
  std::string auth_prefix = "Bearer ";
};

/// The maker's own service, which works through the signed-in account and needs no key.
inline constexpr std::string_view kManagedProviderId = "orvik";
inline constexpr std::string_view kManagedModelId = "auto";

/// The providers that take a key, in the order shown. The managed one depends on a region.
std::vector<CloudProvider> cloud_provider_catalog();

/// The managed provider at one region's address; none when that is blank.
std::optional<CloudProvider> managed_cloud_provider(std::string_view api_url);

std::string realtime_url_from_base(std::string_view base);

/// The first with exactly this id, or nullptr.
const CloudModel* find_cloud_model(std::span<const CloudModel> models, std::string_view id);

}  // namespace dorsk::models
