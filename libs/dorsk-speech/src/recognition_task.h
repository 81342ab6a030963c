#pragma once

#include "dorsk/audio/dsp.h"
#include "dorsk/speech/bridge.h"

namespace dorsk::speech {

/// One session of the bridge: the audio that the caller's thread feeds, and its recognition.
class RecognitionTask {
 public:
  RecognitionTask(void* context, DorskSpeechCallback callback)
      : context_(context), callback_(callback) {}

  void enqueue_samples(AudioFrame chunk);
  void end_input();

  /// The body of the session's thread; every callback is made here.
  void run_recognition(const AnalyzerFactory& analyzers, const std::string& locale,
                       const std::stop_token& stop);

 private:
  struct Intake {
    /// None until the analyzer has said what rate it wants.
    std::optional<audio::Resampler> converter;
    std::vector<AudioFrame> pending;
    bool ended = false;
  };

  Result<> recognise(Analyzer& analyzer, const std::stop_token& stop);
  void open_stream(std::uint32_t rate);

  void* context_;
  DorskSpeechCallback callback_;
  /// Also keeps the stream in order: whoever sends holds it.
  Guarded<Intake> intake_;
  Channel<Samples> stream_;
};

}  // namespace dorsk::speech
