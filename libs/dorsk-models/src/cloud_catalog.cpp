/*
 * Builds plain-value descriptions of cloud transcription services: their addresses, wire protocols
 * and models. The fixed providers come from one builder function each, gathered into a list, while
 * a managed provider is put together at run time from a single configured address, from which its
 * key page and realtime address are derived. Model capabilities are written as a bit mask and
 * unpacked into booleans when a model is made. Nothing is cached or shared, so each call yields
 * fresh values that the caller owns, and a model lookup points into the caller's own list.
 */
#include "dorsk/models/cloud_catalog.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk::models {
namespace {

// One bit per trait, so values combine with | without overlapping; a new trait needs the next free
// power of two, 16, and a matching line in new_cloud_model.
enum Traits : unsigned { kStreaming = 1, kBatch = 2, kRecommended = 4, kDiarizes = 8 };

// Unpacks the mask by testing each bit: kBatch | kDiarizes is 2 | 8 = 10, which sets batch and
// diarizes and leaves streaming and recommended false. The id arrives as a view and is copied, so
// the model does not depend on the caller's buffer.
CloudModel new_cloud_model(std::string_view id, const char* name, unsigned traits,
                           const char* description) {
  return {.id = std::string(id),
          .name = name,
          .description = description,
          .streaming = (traits & kStreaming) != 0,
          .batch = (traits & kBatch) != 0,
          .recommended = (traits & kRecommended) != 0,
          .diarizes = (traits & kDiarizes) != 0};
}

// The one provider here whose models can carry both kStreaming and kBatch. The diarized model is
// batch only, since speaker labels are not available over realtime. The protocol field is not
// named, so it keeps its default.
CloudProvider openai() {
  return {
      .id = "openai",
      .name = "OpenAI",
      .base_url = "https://api.openai.com/v1",
      .keys_url = "https://platform.openai.com/api-keys",
      .realtime = RealtimeProtocol::OpenAiRealtime,
      .models = {
          new_cloud_model("gpt-4o-transcribe", "GPT-4o Transcribe",
                          kStreaming | kBatch | kRecommended,
                          "Highest-accuracy multilingual transcription; live streaming and files."),
          new_cloud_model("gpt-4o-mini-transcribe", "GPT-4o mini Transcribe", kStreaming | kBatch,
                          "Faster and cheaper than GPT-4o Transcribe, still multilingual; "
                          "streaming and files."),
          new_cloud_model(
              "gpt-4o-transcribe-diarize", "GPT-4o Transcribe (diarized)", kBatch | kDiarizes,
              "GPT-4o transcription with speaker labels — File only (realtime can't diarise)."),
          new_cloud_model("whisper-1", "Whisper", kBatch,
                          "OpenAI's hosted Whisper — files only, broad language coverage."),
          new_cloud_model(
              "gpt-realtime", "GPT Realtime", kStreaming,
              "Realtime model with text output — steer it with Instructions to transcribe or "
              "translate. More flexible (and pricier) than the dedicated transcribers."),
          new_cloud_model(
              "gpt-realtime-mini", "GPT Realtime mini", kStreaming,
              "Cost-efficient realtime model — transcribe or translate via Instructions."),
          new_cloud_model("gpt-realtime-2", "GPT Realtime 2", kStreaming,
                          "Reasoning realtime model — transcribe or translate via Instructions."),
          new_cloud_model("gpt-realtime-translate", "GPT Realtime Translate", kStreaming,
                          "Dedicated live speech translation — pick a target language, get "
                          "streaming translated text."),
      }};
}

/// Its model ids are the service's operating points.
CloudProvider speechmatics() {
  // The base address is already a WebSocket one, and both models stream without offering batch, so
  // no file protocol is chosen.
  return {.id = "speechmatics",
          .name = "Speechmatics",
          .base_url = "wss://eu2.rt.speechmatics.com/v2",
          .keys_url = "https://portal.speechmatics.com/manage-access/",
          .realtime = RealtimeProtocol::Speechmatics,
          .models = {
              new_cloud_model("enhanced", "Speechmatics (enhanced)", kStreaming | kRecommended,
                              "Low-latency multilingual realtime — strong Cantonese/Chinese. Most "
                              "accurate operating point."),
              new_cloud_model("standard", "Speechmatics (standard)", kStreaming,
                              "Faster, lighter realtime operating point."),
          }};
}

// Both models are batch only, so no realtime protocol is set; add one together with the first
// streaming model.
CloudProvider groq() {
  return {.id = "groq",
          .name = "Groq",
          .base_url = "https://api.groq.com/openai/v1",
          .keys_url = "https://console.groq.com/keys",
          .models = {
              new_cloud_model("whisper-large-v3", "Whisper large-v3", kBatch,
                              "Whisper large-v3 on Groq's fast inference — files, multilingual."),
              new_cloud_model("whisper-large-v3-turbo", "Whisper large-v3 turbo", kBatch,
                              "Faster large-v3 turbo on Groq — files, multilingual."),
          }};
}

// Live and file models are separate entries, none carrying both traits, and each group has its own
// recommended one. File requests and live sessions also use different protocols, so both fields
// are set.
CloudProvider google() {
  return {
      .id = "google",
      .name = "Google (Gemini)",
      .base_url = "https://generativelanguage.googleapis.com/v1beta",
      .keys_url = "https://aistudio.google.com/apikey",
      .protocol = CloudProtocol::Gemini,
      .realtime = RealtimeProtocol::GeminiLive,
      .models = {
          new_cloud_model(
              "gemini-3.1-flash-live-preview", "Gemini 3.1 Flash Live", kStreaming | kRecommended,
              "Newest Gemini Live — lowest latency, strong multilingual realtime transcription."),
          new_cloud_model("gemini-2.5-flash-native-audio-preview-12-2025", "Gemini 2.5 Flash Live",
                          kStreaming,
                          "Prior-generation native-audio Live model — superseded by Gemini 3.1 "
                          "Flash Live, kept as a fallback."),
          new_cloud_model("gemini-3.5-flash", "Gemini 3.5 Flash", kBatch | kRecommended,
                          "Newest flagship Flash — smartest Gemini for accurate multilingual "
                          "(incl. CJK) transcription."),
          new_cloud_model("gemini-3.1-flash-lite", "Gemini 3.1 Flash-Lite", kBatch,
                          "Frontier accuracy at the lowest cost — quick everyday transcription."),
          new_cloud_model(
              "gemini-2.5-pro", "Gemini 2.5 Pro", kBatch,
              "Deep-reasoning Gemini — best for hard audio or nuanced multilingual transcription."),
          new_cloud_model("gemini-2.5-flash", "Gemini 2.5 Flash", kBatch,
                          "Fast multimodal model — transcribes audio with strong multilingual "
                          "(incl. CJK) accuracy."),
          new_cloud_model("gemini-2.5-flash-lite", "Gemini 2.5 Flash-Lite", kBatch,
                          "Cheapest, fastest 2.5 — quick everyday transcription."),
      }};
}

// Uses the chat protocol in place of the default one, and offers a single batch model with no
// realtime protocol.
CloudProvider qwen() {
  return {.id = "qwen",
          .name = "Qwen (DashScope)",
          .base_url = "https://dashscope-intl.aliyuncs.com/compatible-mode/v1",
          .keys_url = "https://modelstudio.console.alibabacloud.com/",
          .protocol = CloudProtocol::Chat,
          .models = {new_cloud_model(
              "qwen3-asr-flash", "Qwen3-ASR Flash", kBatch,
              "Alibaba's fast multilingual speech recognition, strong on Chinese and Cantonese.")}};
}

// Cuts a URL before its path, keeping scheme, host and port.
std::string origin_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  return std::string(url.substr(0, url.find('/', scheme_end == url.npos ? 0 : scheme_end + 3)));
}

}  // namespace

// There is no default case, so compilers can warn when a new enumerator is not handled. OpenAi
// leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
std::string_view protocol_name(CloudProtocol protocol) {
  switch (protocol) {
    case CloudProtocol::Gemini: return "gemini";
    case CloudProtocol::Chat: return "chat";
    case CloudProtocol::OpenAi: break;
  }
  return "openai";
}

// Built anew on each call, in the order written. The managed provider is not part of it, as it
// depends on a configured address.
std::vector<CloudProvider> cloud_provider_catalog() {
  return {openai(), speechmatics(), groq(), google(), qwen()};
}

// A blank address means there is no managed provider. Otherwise base_url keeps the address as
// given, while the key page hangs off its origin, so a path such as "/v1" does not end up in it.
std::optional<CloudProvider> managed_cloud_provider(std::string_view api_url) {
  if (is_blank(api_url)) return std::nullopt;
  return CloudProvider{
      .id = std::string(kManagedProviderId),
      .name = "Tallowick",
      .base_url = std::string(api_url),
      .keys_url = origin_of(api_url) + "/keys",
      .models = {new_cloud_model(
          kManagedModelId, "Auto", kBatch,
          "The transcription model is chosen on the server — the app just asks for text.")},
      .realtime_url = realtime_url_from_base(api_url)};
}

std::string realtime_url_from_base(std::string_view base) {
  std::string url(base);
  if (url.starts_with("https://") || url.starts_with("http://")) url.replace(0, 4, "ws");
  // Trailing slashes go first, so "/v1/" becomes "/v1/realtime", not "/v1//realtime", and
  // "/v1/realtime/" is recognised below as complete and gets no second suffix.
  url.resize(trim_end(url, '/').size());
  return url.ends_with("/realtime") ? url : url + "/realtime";
}

// Returns the first match or nullptr. The pointer refers to an element of the caller's storage, so
// it must not outlive that list, nor be kept across a change that moves its elements.
const CloudModel* find_cloud_model(std::span<const CloudModel> models, std::string_view id) {
  const auto found = std::ranges::find(models, id, &CloudModel::id);
  return found == models.end() ? nullptr : &*found;
}

}  // namespace dorsk::models
