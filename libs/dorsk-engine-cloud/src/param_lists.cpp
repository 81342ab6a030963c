/*
 * Describes the settings that providers and models offer, as lists of ParamSpec with a key, a
 * label, a kind, a default and a help text. Small builders make single specs, and the list
 * functions join them with concatenate. realtime_provider_params picks a list by protocol and, for
 * OpenAI, by the mode of the model as well. Turn detection and noise reduction are lists of their
 * own because several of the results share them.
 */
#include "dorsk/cloud/param_lists.h"

#include "dorsk/cloud/realtime.h"

namespace dorsk::cloud {
namespace {

using Type = ParamKind::Type;
using Choices = std::vector<ParamKind::Choice>;

ParamKind floats(double min, double max, double step) { return {Type::Float, min, max, step}; }
// The multiplication turns the bounds into doubles, since braces do not accept an int variable
// where a double is expected. The step is 1, so only whole numbers are offered.
ParamKind integers(int min, int max) { return {Type::Int, 1.0 * min, 1.0 * max, 1}; }
ParamKind one_of(Choices choices) { return {.type = Type::Enum, .choices = std::move(choices)}; }

// Takes the arguments in reading order and puts them in the order of ParamSpec's fields, where the
// kind comes first. Defaults follow the kind: 0.5 or 1.0 for floats, 500 or 0 for integers, and
// one of the choice values for an enum.
ParamSpec param_spec(const char* key, const char* label, ParamKind kind, ParamValue default_value,
                     const char* help) {
  return {std::move(kind), key, label, help, std::move(default_value)};
}

// Works on its own copy and clears `advanced`. Specs that do not pass through here keep the
// default of ParamSpec.
ParamSpec in_main_section(ParamSpec spec) {
  spec.advanced = false;
  return spec;
}

// Keeps the order of the lists and of their entries, and does not look for duplicate keys. The
// entries are copied, as an initializer_list gives const access only.
ParamSpecs concatenate(std::initializer_list<ParamSpecs> lists) {
  ParamSpecs all;
  for (const ParamSpecs& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Just the help text varies, because callers give different reasons for setting the language.
// Providers that need a definite language use named_languages instead.
ParamSpec detectable_language(const char* help) {
  const Choices languages{{"", "Auto-detect"}, {"yue", "Cantonese"}, {"zh", "Chinese (Mandarin)"},
                          {"en", "English"},   {"ja", "Japanese"},   {"ko", "Korean"}};
  return in_main_section(param_spec("language", "Language", one_of(languages), "", help));
}

/// Providers differ in their code for Mandarin.
ParamKind named_languages(const char* mandarin) {
  // There is no auto-detect entry, so a caller has to choose a default from this list; both
  // callers take "en". The argument is "zh" for OpenAI translation and "cmn" for Speechmatics.
  return one_of({{"en", "English"},
                 {"yue", "Cantonese"},
                 {mandarin, "Chinese (Mandarin)"},
                 {"ja", "Japanese"},
                 {"ko", "Korean"},
                 {"es", "Spanish"},
                 {"fr", "French"},
                 {"de", "German"}});
}

// The list does not depend on the detector chosen in "vad_type": the three settings for Server VAD
// and the one for Semantic VAD are all returned, and the help texts say which detector each
// belongs to. "vad_type" alone is put in the main section.
ParamSpecs turn_detection_params() {
  const Choices detectors{{"server_vad", "Server VAD (fast)"},
                          {"semantic_vad", "Semantic VAD (smart)"}};
  const Choices eagerness{{"auto", "Auto (medium)"},
                          {"low", "Low (patient)"},
                          {"medium", "Medium"},
                          {"high", "High (snappy)"}};
  return {
      in_main_section(param_spec(
          "vad_type", "Turn detection", one_of(detectors), "server_vad",
          "How the server decides an utterance ended. Server VAD uses a silence timer (fast, "
          "predictable); Semantic VAD lets a model judge completion (fewer mid-sentence cuts).")),
      param_spec("vad_threshold", "Voice sensitivity", floats(0, 1, 0.05), 0.5,
                 "Server VAD only: how clearly speech must stand out to count as voice. Higher = "
                 "stricter (fewer false starts in noise)."),
      param_spec("vad_silence_ms", "End-of-speech silence", integers(100, 2000), 500,
                 "Server VAD only: how long a pause (ms) ends an utterance. Lower feels snappier; "
                 "higher avoids cutting mid-sentence."),
      param_spec("vad_prefix_padding_ms", "Lead-in padding", integers(0, 1000), 300,
                 "Server VAD only: audio kept before speech starts (ms), so the first word isn't "
                 "clipped."),
      param_spec("vad_eagerness", "Semantic eagerness", one_of(eagerness), "auto",
                 "Semantic VAD only: how soon to end a turn. Low waits longer (≤8s), high responds "
                 "fast (≤2s), auto = medium (≤4s)."),
  };
}

// Translation gives two settings, the target language and noise reduction. The other modes give
// eight: two of their own, five for turn detection and one for noise reduction.
ParamSpecs openai_params(RealtimeMode mode) {
  if (mode == RealtimeMode::Translation) {
    // Translation returns early and so has neither a spoken language nor turn detection.
    const ParamSpec target =
        in_main_section(param_spec("target_language", "Translate to", named_languages("zh"), "en",
                                   "The language to translate the speech into."));
    return concatenate({{target}, noise_reduction_param()});
  }
  const ParamSpec language = detectable_language(
      "The spoken language, or auto-detect. Setting it improves accuracy and latency (auto-detect "
      "mangles Cantonese in particular).");
  const ParamSpec instructions = in_main_section(
      param_spec("instructions", "Instructions", {Type::TextArea},
                 std::string(kDefaultTranscriptionInstructions),
                 "The system prompt steering the model — transcribes verbatim by default; edit it "
                 "to translate (e.g. \"Translate the speech to English\") or change behaviour."));
  const ParamSpec hints = in_main_section(
      param_spec("prompt", "Hints", {Type::Text}, "",
                 "Names, jargon, or acronyms to bias the transcription (e.g. \"Acme, kubectl\")."));
  // RealtimeMode::Model is steered by instructions, which come first; the remaining mode gets the
  // language first and then hints. A new mode would fall into that second branch.
  return concatenate({mode == RealtimeMode::Model ? ParamSpecs{instructions, language}
                                                  : ParamSpecs{language, hints},
                      turn_detection_params(), noise_reduction_param()});
}

// The language starts at "en" because this provider cannot detect it. The delay moves in half
// seconds from 1 to 4.
ParamSpecs speechmatics_params() {
  return {
      in_main_section(
          param_spec("language", "Language", named_languages("cmn"), "en",
                     "The spoken language — Speechmatics realtime needs it set (no auto-detect).")),
      param_spec("max_delay", "Max delay", floats(1, 4, 0.5), 2.0,
                 "How long (s) the server may wait before emitting a final — lower is snappier, "
                 "higher is more accurate."),
  };
}

}  // namespace

// `model` matters for OpenAI alone; the other protocols give the same list for each of their
// models.
ParamSpecs realtime_provider_params(models::RealtimeProtocol protocol, std::string_view model) {
  using enum models::RealtimeProtocol;
  switch (protocol) {
    case OpenAiRealtime: return openai_params(realtime_mode_of(model));
    case Speechmatics: return speechmatics_params();
    case GeminiLive:
      return {
          detectable_language("A spoken-language hint for transcription. Auto-detect can mis-read "
                              "Cantonese — set it.")};
    // Has no settings here and leaves the switch for the empty list. Without a default case, a
    // compiler can warn when a new protocol is not handled.
    case DashScopeRealtime: break;
  }
  return {};
}

// Six settings, the same specs that the OpenAI transcription modes end with, but without language,
// instructions or hints.
ParamSpecs realtime_assist_params() {
  return concatenate({turn_detection_params(), noise_reduction_param()});
}

// Returns a list of one, so that it can go straight into concatenate.
ParamSpecs noise_reduction_param() {
  const Choices kinds{{"off", "Off"},
                      {"near_field", "Near-field (headset)"},
                      {"far_field", "Far-field (room mic)"}};
  return {param_spec("noise_reduction", "Noise reduction", one_of(kinds), "near_field",
                     "Server-side denoise before transcription.")};
}

ParamSpecs transcription_temperature_param(models::CloudProtocol protocol) {
  // The upper bound is 1 for the OpenAI protocol and 2 for Gemini and Chat.
  const double highest = protocol == models::CloudProtocol::OpenAi ? 1 : 2;
  return {param_spec("temperature", "Temperature", floats(0, highest, 0.1), 0.0,
                     "0 keeps the transcript closest to the audio. Higher lets the model smooth or "
                     "guess unclear speech — usually leave at 0 for transcription.")};
}

// The defaults are the neutral values, so an untouched list asks for nothing special: 1 for
// temperature and top-p, 0 for both penalties. For "max_tokens", 0 stands for no cap and not for
// an empty reply, so it must not be passed on as a real limit.
ParamSpecs llm_generation_params() {
  return {
      param_spec("temperature", "Temperature", floats(0, 2, 0.05), 1.0,
                 "Higher is more varied and creative, lower is more focused. Leave at 1 to use the "
                 "model's own default — some models (e.g. reasoning models) only accept that."),
      param_spec("top_p", "Top-p", floats(0, 1, 0.05), 1.0,
                 "Nucleus-sampling cutoff. Leave at 1 to use the model's default; lower it to keep "
                 "only the most likely words. Usually tune either this or temperature, not both."),
      param_spec(
          "frequency_penalty", "Frequency penalty", floats(-2, 2, 0.1), 0.0,
          "Discourages repeating the same words: positive values make the reply less repetitive, "
          "negative values let it repeat more. Leave at 0 for the model's default."),
      param_spec("presence_penalty", "Presence penalty", floats(-2, 2, 0.1), 0.0,
                 "Encourages new topics: positive values push the reply toward fresh subjects, "
                 "negative values keep it on the same ones. Leave at 0 for the model's default."),
      param_spec(
          "max_tokens", "Max reply tokens", integers(0, 8192), 0,
          "Hard cap on the reply length, in tokens. 0 leaves it to the model (no explicit cap)."),
  };
}

}  // namespace dorsk::cloud
