#include "dorsk/whisper_cpp/engine.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "dorsk/core/annotations.h"
#include "dorsk/core/recogniser_threads.h"
#include "dorsk/core/signal_level.h"
#include "dorsk/core/tuning.h"
#include "dorsk/core/words.h"
#include "model.h"

namespace dorsk::whisper_cpp {
namespace {

constexpr const char* kDetectLanguage = "auto";

Duration from_centiseconds(std::int64_t time) {
  return duration_from_seconds(static_cast<double>(time) / 100);
}

std::string_view or_empty(const char* text) { return text ? text : ""; }

const char* prompt_or_null(const std::string& prompt) {
  return prompt.empty() || contains(prompt, '\0') ? nullptr : prompt.c_str();
}

void forward_callbacks(const TranscribeOptions& options, whisper_full_params& params) {
  void* user_data = const_cast<TranscribeOptions*>(&options);
  if (options.progress) {
    params.progress_callback_user_data = user_data;
    params.progress_callback = [](whisper_context*, whisper_state*, int percent, void* data) {
      static_cast<TranscribeOptions*>(data)->progress(std::clamp(percent, 0, 100));
    };
  }
  if (options.cancelled) {
    params.abort_callback_user_data = user_data;
    params.abort_callback = [](void* data) {
      return static_cast<TranscribeOptions*>(data)->cancelled();
    };
  }
}

/// Whisper reads on from where its last segment ends, a whole window at a time, as long as audio
/// is left. Before each window, this asks whether to read on. Where the window before went round in
/// a loop, its text would prompt the next window into the loop too. Where a long silence follows,
/// the next window would begin in it. And once its segments reach the end of the speech, what is
/// left is quiet: another window would cost the encoder as much as one of speech and could only
/// hear words in the quiet.
class WindowWatch {
 public:
  explicit WindowWatch(const TranscribeOptions& options) : options_(options) {}

  /// Lives as long as `params` are used.
  void watch(whisper_full_params& params) {
    const bool timed = options_.timestamps && (options_.speech_ends || options_.silence_follows);
    if (!timed && !options_.window_goes_round) return;
    params.encoder_begin_callback_user_data = this;
    params.encoder_begin_callback = [](whisper_context*, whisper_state* state, void* self) {
      return static_cast<WindowWatch*>(self)->reads_on(state);
    };
  }

  /// How many of the segments that whisper.cpp wrote to keep: those before a window that went
  /// round in a loop.
  int kept(int written) const { return std::min(written, looped_from_.value_or(written)); }

 private:
  bool reads_on(whisper_state* state) {
    const int segments = whisper_full_n_segments_from_state(state);
    const int window_began = std::exchange(written_, segments);
    if (went_round(state, window_began, segments)) {
      looped_from_ = window_began;
      return false;
    }
    // Nothing is written yet that could reach a silence or the end.
    if (!options_.timestamps || segments == 0) return true;
    const Duration reached =
        from_centiseconds(whisper_full_get_segment_t1_from_state(state, segments - 1));
    if (options_.silence_follows && options_.silence_follows(reached)) return false;
    return !options_.speech_ends || lies_beyond(reached);
  }

  bool went_round(whisper_state* state, int window_began, int segments) const {
    if (!options_.window_goes_round || segments <= window_began) return false;
    std::string text;
    for (int i = window_began; i < segments; ++i)
      text += or_empty(whisper_full_get_segment_text_from_state(state, i));
    return options_.window_goes_round(text);
  }

  bool lies_beyond(Duration reached) {
    // A segment's end may fall a little short of its last word's.
    constexpr Duration kShortOfTheWord = 300ms;
    if (!ends_) ends_ = options_.speech_ends();
    return !*ends_ || reached + kShortOfTheWord < **ends_;
  }

  const TranscribeOptions& options_;
  std::optional<std::optional<Duration>> ends_;  ///< Once asked.
  int written_ = 0;
  std::optional<int> looped_from_;
};

/// A partial result is seen for a moment before its final replaces it, and while someone speaks
/// one follows another: on every free core they would keep the whole machine busy. So a partial
/// takes a few threads, and the encoder runs over the audio it has instead of a full 30 s window.
constexpr int kPartialThreads = 2;

/// The encoder's positions for `samples`: one for every 20 ms, and a margin for the last word.
int audio_context_for(std::size_t samples) {
  constexpr std::size_t kPerSecond = 50;
  constexpr std::size_t kMargin = 64;
  constexpr std::size_t kWholeWindow = 1500;
  return static_cast<int>(std::min(samples * kPerSecond / kSpeechRate + kMargin, kWholeWindow));
}

/// The most tokens that `samples` of speech can hold: quick speech in a language that takes
/// many tokens a word, and a margin. A model that loops on a cut-off word would go on to its
/// limit of a few hundred.
int most_tokens_for(std::size_t samples) {
  constexpr std::size_t kPerSecond = 10;
  constexpr std::size_t kMargin = 10;
  return static_cast<int>(samples * kPerSecond / kSpeechRate + kMargin);
}

/// A partial is decoded once, at the lowest temperature, and no longer than its speech: it
/// ends mid-word, so the checks that send a final back for another try at a higher temperature
/// would often fail it, and a retry costs as much again for words shown for a moment.
void decode_as_partial(whisper_full_params& params, std::size_t samples) {
  params.n_threads = std::min(params.n_threads, kPartialThreads);
  params.audio_ctx = audio_context_for(samples);
  params.temperature_inc = 0;
  params.max_tokens = most_tokens_for(samples);
  params.single_segment = true;
}

/// A piece read on its own audio is a few seconds, read to check what was said there. Its encoder
/// run leaves too little work for more threads than these to share: beyond them they wait on one
/// another, and on 15 cores such reads took twice as long on all of them as on 8.
constexpr int kThreadsForAPiece = 8;

/// A piece is read on its own audio, on a few threads. A model that reads windows quickly still
/// reads a whole one.
void read_a_piece(whisper_full_params& params, std::size_t samples, bool whole_window) {
  params.n_threads = std::min(params.n_threads, kThreadsForAPiece);
  if (!whole_window) params.audio_ctx = audio_context_for(samples);
}

/// Whisper may start a segment where its 30 s window starts, long before anyone speaks in it,
/// and after a long silence it may end one before the speech has begun.
void keep_within(TranscriptSegment& segment, SampleRange audible) {
  constexpr Duration kMargin = 200ms;
  const Duration from = saturating_sub(samples_to_duration(audible.begin), kMargin);
  const Duration to = saturating_add(samples_to_duration(audible.end), kMargin);
  if (segment.start > to) return;
  if (segment.end < from) return move_segment_into(segment, from, to);
  segment.start = std::max(segment.start, from);
  segment.end = std::min(segment.end, to);
  for (WordTiming& word : segment.words) {
    word.start = std::clamp(word.start, segment.start, segment.end);
    word.end = std::clamp(word.end, word.start, segment.end);
  }
}

class WhisperCppEngine final : public OfflineEngine {
 public:
  WhisperCppEngine(Context context, EngineConfig config)
      : whisper_(std::move(context)),
        config_(std::move(config)),
        threads_(RecogniserThreads::fixed_or_adapting(config_.threads)),
        live_language_(config_.language) {}

  std::string name() const override { return "whisper.cpp-metal"; }
  bool wants_whole_file() const override { return true; }
  bool carries_context() const override { return true; }
  void set_context(std::string_view context) override { context_ = context; }

  void set_decoding(std::string_view prompt, bool accurate) override {
    prompt_ = prompt;
    accurate_ = accurate;
  }

  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t) override {
    return transcribe_live(samples, {}, false);
  }

  /// A live window, as one untimed segment; none once `cancelled` says yes.
  CoreResult<Transcript> transcribe_live(SampleView samples, const std::function<bool()>& cancelled,
                                         bool partial) {
    const std::string prompt(trim(fmt::format("{} {}", trim(prompt_), trim(context_))));
    whisper_full_params params = decoding_params(accurate_, prompt, live_language_);
    params.no_context = true;
    params.no_timestamps = true;
    if (partial) decode_as_partial(params, samples.size());
    TranscribeOptions options{.cancelled = cancelled};
    forward_callbacks(options, params);

    std::string heard;
    const CoreResult<int> ran = run(params, samples, Afresh::no);
    if (cancelled && cancelled()) return Transcript();
    const int count = TRY(ran);
    for (int i = 0; i < count; ++i) heard += segment_bytes(i);
    std::string text = without_annotations(to_valid_utf8(heard));
    if (text.empty()) return Transcript();
    if (live_language_ == kDetectLanguage) keep_detected_language();
    return Transcript{{.text = std::move(text), .end = samples_to_duration(samples.size())}};
  }

  CoreResult<Transcript> transcribe_long(SampleView samples, std::uint32_t,
                                         const TranscribeOptions& options) override {
    whisper_full_params params =
        decoding_params(options.accurate, options.prompt, config_.language);
    // `no_context` only forgets the text of earlier calls: within one, each 30 s window is still
    // prompted with the text before it, unless no text at all may guide it. That leaves out the
    // user's prompt too, so with one the text is carried.
    params.no_context = !options.carry_context || options.forget_earlier_calls;
    if (!options.carry_context && options.prompt.empty()) params.n_max_text_ctx = 0;
    params.no_timestamps = !options.timestamps;
    params.token_timestamps = options.timestamps;
    // Suppressing Whisper's notes on noise ("(wind blowing)") makes it repeat a sentence instead.
    // So it may write them, and they are left out here.
    params.suppress_nst = false;
    if (options.only_the_audio) read_a_piece(params, samples.size(), reads_windows_quickly());
    if (options.text_within_its_length) params.max_tokens = most_tokens_for(samples.size());
    forward_callbacks(options, params);
    WindowWatch window_watch(options);
    window_watch.watch(params);

    Transcript segments;
    const int count = window_watch.kept(TRY(run(params, samples, Afresh::yes)));
    const SpeechLevels levels(samples);
    for (int i = 0; i < count; ++i) {
      TranscriptSegment segment{.text = without_annotations(to_valid_utf8(segment_bytes(i))),
                                .source = SourceKind::File};
      const std::optional<SampleRange> audible = audible_stretch(i, levels, samples.size());
      if (segment.text.empty() || !audible) continue;
      if (options.timestamps) {
        read_times(i, segment);
        keep_within(segment, *audible);
      }
      segments.push_back(std::move(segment));
    }
    return segments;
  }

  CoreResult<Transcript> transcribe_with(SampleView samples, std::uint32_t rate,
                                         const TranscribeRequest& request) override {
    if (const auto* file = std::get_if<TranscribeRequest::FileWindow>(&request.mode))
      return transcribe_long(samples, rate, file->options);
    if (const auto* partial = std::get_if<TranscribeRequest::LivePartial>(&request.mode))
      return transcribe_live(samples, partial->cancelled, true);
    return transcribe(samples, rate);
  }

 private:
  /// The result points into `prompt` and `language`.
  whisper_full_params decoding_params(bool accurate, const std::string& prompt,
                                      const std::string& language) {
    whisper_full_params params = whisper_full_default_params(accurate ? WHISPER_SAMPLING_BEAM_SEARCH
                                                                      : WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads_.now();
    params.print_progress = false;
    params.print_timestamps = false;
    params.initial_prompt = prompt_or_null(prompt);
    params.language = language.c_str();
    params.temperature_inc = config_.temperature_inc;
    params.entropy_thold = config_.entropy_thold;
    params.logprob_thold = config_.logprob_thold;
    params.no_speech_thold = config_.no_speech_thold;
    return params;
  }

  /// Tiny's encoder, of four layers where base has six: on less than a whole window it loses
  /// sentences that a whole one keeps, and it reads a whole one in a third of base's time.
  bool reads_windows_quickly() const {
    constexpr int kLayersOfBase = 6;
    return whisper_model_n_audio_layer(whisper_.get()) < kLayersOfBase;
  }

  /// Whether a decoding starts from a new state. Whisper's retries at a higher temperature draw
  /// samples from where the last decoding on the state left off: a window of a file decoded on a
  /// state of its own hears the same whatever was decoded before it, so that what one decoding
  /// of a file hears changes nothing that others hear.
  enum class Afresh : std::uint8_t { no, yes };

  /// Gives the number of segments.
  CoreResult<int> run(const whisper_full_params& params, SampleView samples, Afresh afresh) {
    // The library recognises nothing in less, and given no samples it would decode the last again.
    constexpr std::size_t kShortest = kSpeechRate / 10;
    if (samples.size() < kShortest) return 0;
    if (!std::in_range<int>(samples.size())) return engine_failure("whisper.cpp: audio too long");
    if (afresh == Afresh::yes || !state_) {
      state_.reset();  // One state at a time: each holds the buffers of a whole window.
      state_.reset(whisper_init_state(whisper_.get()));
      if (!state_) return engine_failure("whisper.cpp: no state to decode with");
    }
    const int status = whisper_full_with_state(whisper_.get(), state_.get(), params, samples.data(),
                                               static_cast<int>(samples.size()));
    if (status != 0) return engine_failure("whisper.cpp: whisper_full failed (rc={})", status);
    return whisper_full_n_segments_from_state(state_.get());
  }

  std::string_view segment_bytes(int index) const {
    return or_empty(whisper_full_get_segment_text_from_state(state_.get(), index));
  }

  void read_times(int index, TranscriptSegment& segment) const {
    whisper_state* state = state_.get();
    segment.start = from_centiseconds(whisper_full_get_segment_t0_from_state(state, index));
    segment.end = from_centiseconds(whisper_full_get_segment_t1_from_state(state, index));
    std::vector<WordTiming> tokens;
    for (int i = 0; i < whisper_full_n_tokens_from_state(state, index); ++i) {
      const whisper_token_data token = whisper_full_get_token_data_from_state(state, index, i);
      const char* text = whisper_full_get_token_text_from_state(whisper_.get(), state, index, i);
      tokens.push_back(
          {std::string(or_empty(text)), from_centiseconds(token.t0), from_centiseconds(token.t1)});
    }
    segment.words = without_annotated_words(merge_tokens_into_words(tokens));
  }

  /// Where the speech of segment `index` is: the part of its audio that is louder than the
  /// quiet parts and overlaps its times the most. Whisper's times after a long silence may fall
  /// short of the speech, so this looks on to where the next segment begins, or to the end of
  /// the audio, and at a second at least; when no part overlaps, the first is the speech, if
  /// it ends before the next segment begins.
  std::optional<SampleRange> audible_stretch(int index, const SpeechLevels& levels,
                                             std::size_t size) const {
    whisper_state* state = state_.get();
    const auto sample_at = [&](std::int64_t centiseconds) {
      const auto at = std::max<std::int64_t>(centiseconds, 0) * (kSpeechRate / 100);
      return std::min(static_cast<std::size_t>(at), size);
    };
    const SampleRange own{sample_at(whisper_full_get_segment_t0_from_state(state, index)),
                          sample_at(whisper_full_get_segment_t1_from_state(state, index))};
    const bool last = index + 1 >= whisper_full_n_segments_from_state(state);
    const std::size_t next =
        last ? size : sample_at(whisper_full_get_segment_t0_from_state(state, index + 1));
    const std::size_t end = std::max({own.end, next, std::min(own.begin + kSpeechRate, size)});
    const std::vector<SampleRange> parts = levels.audible_parts({own.begin, end});
    const auto overlap = [&](SampleRange part) {
      return std::max(std::min(part.end, own.end), part.begin) - part.begin;
    };
    const auto best = std::ranges::max_element(parts, {}, overlap);
    if (best == parts.end()) return std::nullopt;
    if (overlap(*best) > 0) return *best;
    // Speech that runs on into the next segment is that segment's, begun before its time: the
    // text here was heard in the silence.
    constexpr std::size_t kPauseBeforeNext = kSpeechRate / 10;
    if (!last && parts.front().end + kPauseBeforeNext > next) return std::nullopt;
    return parts.front();
  }

  void keep_detected_language() {
    const int id = whisper_full_lang_id_from_state(state_.get());
    if (const char* code = id >= 0 ? whisper_lang_str(id) : nullptr) live_language_ = code;
  }

  Context whisper_;
  State state_;  ///< Of the last decoding.
  EngineConfig config_;
  RecogniserThreads threads_;
  std::string live_language_;
  std::string prompt_;
  std::string context_;
  bool accurate_ = false;
};

/// The library turns a code it lacks into some other token and decodes nonsense.
CoreResult<std::string> checked_language(std::string_view wanted) {
  if (contains(wanted, '\0')) return engine_failure("language has an interior NUL");
  std::string code(trim(wanted));
  if (code.empty() || code == kDetectLanguage) return kDetectLanguage;
  if (whisper_lang_id(code.c_str()) < 0)
    return engine_failure("whisper.cpp: unknown language {}", code);
  return code;
}

/// In the models before large-v3, the token of Cantonese means "translate".
bool knows_cantonese(whisper_context* context) { return whisper_n_vocab(context) >= 51866; }

void read_threshold(const char* variable, float& threshold) {
  threshold = env_f32_or(variable, threshold);
}

}  // namespace

EngineConfig EngineConfig::from_environment(Path model, std::string language) {
  EngineConfig config{std::move(model), std::move(language), asr_thread_setting()};
  read_threshold("DORSK_WHISPER_TEMPERATURE_INC", config.temperature_inc);
  read_threshold("DORSK_WHISPER_ENTROPY_THOLD", config.entropy_thold);
  read_threshold("DORSK_WHISPER_LOGPROB_THOLD", config.logprob_thold);
  read_threshold("DORSK_WHISPER_NO_SPEECH_THOLD", config.no_speech_thold);
  return config;
}

CoreResult<std::unique_ptr<OfflineEngine>> create_engine(const EngineConfig& config) {
  EngineConfig checked = config;
  Context context = TRY(load_model(config.model));
  checked.language = TRY(checked_language(config.language));
  if (checked.language == "yue" && !knows_cantonese(context.get())) checked.language = "zh";
  return std::make_unique<WhisperCppEngine>(std::move(context), std::move(checked));
}

}  // namespace dorsk::whisper_cpp
