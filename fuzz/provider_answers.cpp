// The body of a provider's answer, streamed or whole. The first byte chooses what was asked.

#include <cmath>

#include "dorsk/base/text.h"
#include "dorsk/cloud/chat.h"
#include "dorsk/cloud/file_engine.h"
#include "dorsk/embed/embedders.h"
#include "dorsk/testing/http_server.h"
#include "fuzzing.h"

using namespace dorsk;
using namespace dorsk::cloud;
using fuzzing::require;
using models::CloudProtocol;
using testing::HttpServer;

namespace {

constexpr const char* kKey = "sk-secret";

struct Provider {
  // Guarded because the server's handler reads it while the target sets it. It stands before the
  // server so that it is built first and destroyed last.
  Guarded<std::string> body;
  // The handler keeps a pointer to this object, so a Provider has to stay where it was built.
  HttpServer server{[this](const auto&) { return HttpServer::reply(200, body.get()); }};
  net::HttpClient http;
  int answers = 0;

  models::CloudProvider record(CloudProtocol protocol = CloudProtocol::OpenAi) const {
    models::CloudProvider provider = models::cloud_provider_catalog().front();
    provider.base_url = server.url();
    provider.protocol = protocol;
    return provider;
  }
};

// Errors may quote the provider's answer, so they have to be valid UTF-8 whatever came in, and
// must not contain the key.
void check_error(const CoreError& error) {
  require(is_valid_utf8(error.message) && !contains(error.message, kKey));
}

void stream_chat(const Provider& provider) {
  std::string pieces;
  const auto reply = ChatClient{provider.http, provider.record(), kKey}.stream_chat_completion(
      "", "", [&](std::string_view piece) {
        require(!piece.empty() && is_valid_utf8(piece));
        pieces += piece;
      });
  if (!reply) return check_error(reply.error());
  // The pieces handed out along the way have to add up to exactly the returned reply.
  require(*reply == pieces);
}

void transcribe(const Provider& provider, CloudProtocol protocol, const char* model) {
  const auto engine = create_cloud_file_engine(
      {{provider.http, net::WebSocketClient()}, provider.record(protocol), model, kKey});
  const auto transcript = engine.value()->transcribe_long(
      Samples(16), kSpeechRate,
      {.progress = [](std::uint32_t percent) { require(percent <= 100); }});
  if (!transcript) return check_error(transcript.error());
  for (const TranscriptSegment& segment : *transcript) {
    require(!is_blank(segment.text) && is_valid_utf8(segment.text));
    require(segment.start >= 0s && segment.end >= 0s);
  }
}

/// Each vector has the model's dimension and unit length, or is all zeros.
void embed_texts(const Provider& provider) {
  constexpr std::size_t kDimension = 3;
  const auto embedder = embed::create_cloud_embedder({.model = "m", .dim = kDimension},
                                                     provider.server.url(), kKey, provider.http);
  const std::string texts[] = {"a", "b"};
  const auto vectors = embedder->embed_passages(texts, {});
  if (!vectors)
    return require(is_valid_utf8(vectors.error().message) &&
                   !contains(vectors.error().message, kKey));
  for (const library::Embedding& vector : *vectors) {
    require(vector.size() == kDimension);
    float squares = 0;
    for (const float element : vector) squares += element * element;
    // Sums that overflow to infinity or become NaN are accepted too; otherwise a non-zero vector's
    // squares must add up to 1 within 0.001.
    require(squares == 0 || std::abs(squares - 1) < 1e-3F || !std::isfinite(squares));
  }
}

}  // namespace

FUZZ(bytes) {
  if (bytes.empty()) return;
  // Kept between inputs, so that a server is not started for each one. A provider answers 1000
  // inputs, the one that creates it and 999 more, before emplace replaces it and its count starts
  // again from 0.
  static std::optional<Provider> provider;
  // The server remembers every request.
  if (!provider || ++provider->answers == 1000) provider.emplace();
  // Set before the request is made, since the handler replies with what is there at that moment.
  // The choosing byte is left out: "oabc" answers "abc" to a whisper-1 transcription.
  provider->body.set(std::string(bytes.substr(1)));
  switch (bytes.front()) {
    case 'd': return transcribe(*provider, CloudProtocol::OpenAi, "gpt-4o-transcribe-diarize");
    case 'o': return transcribe(*provider, CloudProtocol::OpenAi, "whisper-1");
    case 'g': return transcribe(*provider, CloudProtocol::Gemini, "whisper-1");
    case 'c': return transcribe(*provider, CloudProtocol::Chat, "whisper-1");
    case 'e': return embed_texts(*provider);
    default: return stream_chat(*provider);
  }
}
