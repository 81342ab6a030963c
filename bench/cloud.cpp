// Measures the cloud engines against the fake providers of bench_cloud.py, and prints one number.
//   cloud feed|idle|upload|parts ADDRESS CA_FILE

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include "assist/transcript_parts.h"
#include "dorsk/base/panic.h"
#include "dorsk/cloud/file_engine.h"
#include "dorsk/cloud/realtime.h"

namespace dorsk {
namespace {

double seconds_of(const std::function<void()>& work) {
  const Instant start = system_clock()->now();
  work();
  return to_seconds(system_clock()->now() - start);
}

double peak_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024;
}

CoreResult<std::unique_ptr<StreamingSession>> connect(const cloud::Network& network,
                                                      const char* url) {
  const cloud::RealtimeConfig config{
      .protocol = models::RealtimeProtocol::OpenAiRealtime, .api_key = "key", .url = url};
  return spawn_realtime_session(network, config, [](const std::string& error) { panic(error); },
                                {});
}

/// The share of real time that feeding takes, over far more audio than a socket's buffers hold.
CoreResult<double> feed(const cloud::Network& network, const char* url) {
  constexpr int kSeconds = 600;
  const auto session = TRY(connect(network, url));
  const Samples block(480, 0.1F);
  return seconds_of([&] {
           for (int i = 0; i < kSeconds * 100; ++i) session->feed(48000, block);
         }) /
         kSeconds;
}

/// The share of a core that an open, silent session takes.
CoreResult<double> idle(const cloud::Network& network, const char* url) {
  const auto session = TRY(connect(network, url));
  const std::clock_t start = std::clock();
  const double elapsed = seconds_of([&] { network.clock->sleep_for(3s, {}); });
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / elapsed;
}

/// The memory that uploading an hour adds, in WAV files.
CoreResult<double> upload(const cloud::Network& network, const char* url) {
  cloud::FileEngineConfig config{network, models::cloud_provider_catalog().front(), "whisper-1",
                                 "key"};
  config.provider.base_url = url;
  const Samples hour(std::size_t{3600} * kSpeechRate, 0.1F);
  const double before = peak_bytes();
  TRY(TRY(create_cloud_file_engine(config))->transcribe(hour, kSpeechRate));
  return (peak_bytes() - before) / (2.0 * static_cast<double>(hour.size()));
}

/// How much longer ten times the transcript takes to cut, when its parts grow with it.
CoreResult<double> parts(const cloud::Network&, const char*) {
  const auto fastest = [](std::size_t lines) {
    std::string transcript;
    for (std::size_t i = 0; i < lines; ++i) transcript += "Me: нам нужно утвердить бюджет.\n";
    const auto cut = [&] { assist::cut_into_parts(transcript, transcript.size() / 8); };
    return std::min({seconds_of(cut), seconds_of(cut), seconds_of(cut)});
  };
  return fastest(500'000) / fastest(50'000);
}

}  // namespace
}  // namespace dorsk

int main(int argc, char** argv) {
  using namespace dorsk;
  if (argc != 4) return EXIT_FAILURE;
  const std::map<std::string_view, decltype(&feed)> measures{
      {"feed", feed}, {"idle", idle}, {"upload", upload}, {"parts", parts}};
  const auto figure =
      measures.at(argv[1])({net::HttpClient(argv[3]), net::WebSocketClient(argv[3])}, argv[2]);
  fmt::print(figure ? stdout : stderr, "{}\n",
             figure ? fmt::format("{}", *figure) : format_core_error(figure.error()));
  return figure ? EXIT_SUCCESS : EXIT_FAILURE;
}
