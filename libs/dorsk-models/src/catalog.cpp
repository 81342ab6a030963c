/*
 * Builds the table of models that can be installed, with the address, local name and least size of
 * each file. The two addresses in CatalogSources are turned into prefixes, one for each publishing
 * place, and the rows append file names to them. Each call builds new rows that own their strings,
 * so nothing is shared between callers and a changed source address shows in the next call. The
 * rows are plain data: downloading, checking and choosing among them happen elsewhere, keyed by a
 * row's id and family.
 */
#include "dorsk/models/catalog.h"

#include <fmt/core.h>

#include <algorithm>

namespace dorsk::models {
namespace {

/// A place that publishes files.
struct Source {
  // Must end in "/", because file names are appended to it without a separator.
  std::string prefix;

  // Separates the name on disk from the published one, so files with long or generic published
  // names can have a fixed name in the model's folder. The checksum stays empty, so the size is
  // all that describes the content. Choose that size with care in both directions: it is a floor
  // for the finished file, and the most that a download may bring is derived from it too.
  ModelFile file_as(const char* name, const char* published_name, std::uint64_t size) const {
    return {.name = name, .url = prefix + published_name, .size_bytes = size};
  }
  ModelFile file(const char* name, std::uint64_t size) const { return file_as(name, name, size); }
};

// Passing an empty file name leaves the address ending in "resolve/main/", which is just the
// prefix that Source needs.
Source toolkit_repository(const CatalogSources& sources, std::string_view name) {
  return {hub_file_url(sources.hub_url, fmt::format("csukuangfj/{}", name), "")};
}

// Shared by both SenseVoice rows and by "apple-speech", so a language added here appears in all
// three.
std::vector<std::string> sense_voice_languages() { return {"zh", "en", "ja", "ko", "yue"}; }

// Rows that are not speech recognisers. They leave `languages` empty, and they are kept out of
// local_model_catalog so that its callers are offered recognisers only.
std::vector<CatalogModel> speaker_and_denoise_models(const CatalogSources& sources) {
  // Both speaker rows contain this file. As each model has a folder of its own, installing both
  // stores it twice, and total_size counts it in each. It is published under the bare name
  // "model.onnx"; the new name tells it apart from the embedding model beside it.
  const ModelFile segmentation =
      toolkit_repository(sources, "sherpa-onnx-pyannote-segmentation-3-0")
          .file_as("segmentation.onnx", "model.onnx", 5992913);
  // The two embedding models come from one repository under different names but are both stored as
  // "embedding.onnx". The speaker rows therefore have the same two file names on disk and differ
  // only in content.
  const Source speaker = toolkit_repository(sources, "speaker-embedding-models");
  // This prefix is built from the releases address, not from the hub's, so the mirror that the
  // downloader tries for hub files does not apply to the denoiser. The final "/" is part of the
  // literal, as Source requires.
  const Source enhancement{sources.releases_url +
                           "/k2-fsa/sherpa-onnx/releases/download/speech-enhancement-models/"};
  // Designated initialisers must follow the order in which CatalogModel declares its fields, and a
  // field left out takes its default. A new row has to keep to that order to compile.
  return {
      {.id = "diarize-campplus",
       .label = "Speaker ID · CAM++ · standard (fast)",
       .files = {segmentation,
                 speaker.file_as("embedding.onnx",
                                 "3dspeaker_speech_campplus_sv_zh-cn_16k-common.onnx", 28281138)},
       .description =
           "Identifies who speaks when, using CAM++ voice embeddings with pyannote segmentation. "
           "Fast and light (~33 MB) with great everyday accuracy — the recommended default.",
       .precision = ModelPrecision::Fp32,
       .family = ModelFamily::Diarization},
      {.id = "diarize-eres2net-large",
       .label = "Speaker ID · ERes2Net-large · most accurate",
       .files = {segmentation,
                 speaker.file_as("embedding.onnx",
                                 "3dspeaker_speech_eres2net_large_sv_zh-cn_3dspeaker_16k.onnx",
                                 116058710)},
       .description =
           "Highest speaker-separation accuracy, using the larger ERes2Net voice embeddings. "
           "Bigger download (~122 MB) and a little slower; best when speakers sound alike.",
       .precision = ModelPrecision::Fp32,
       .family = ModelFamily::Diarization},
      {.id = "denoise-gtcrn",
       .label = "Noise reduction · GTCRN · balanced",
       .files = {enhancement.file("gtcrn_simple.onnx", 535638)},
       .description =
           "GTCRN neural denoiser — removes real-world background noise (traffic, café, room "
           "tone), not just steady hum. Tiny (~0.5 MB) and 16 kHz-native; the balanced choice "
           "between the light built-in RNNoise and the strongest models.",
       .precision = ModelPrecision::Fp32,
       .family = ModelFamily::Denoise},
  };
}

}  // namespace

// The strings are a contract with the front end, so renaming an enumerator must not change its
// text by accident. The views refer to literals and stay valid for the whole run.
std::string_view family_name(ModelFamily family) {
  switch (family) {
    case ModelFamily::Whisper: return "Whisper";
    case ModelFamily::WhisperCpp: return "WhisperCpp";
    case ModelFamily::StreamingTransducer: return "StreamingTransducer";
    case ModelFamily::SenseVoice: return "SenseVoice";
    case ModelFamily::Paraformer: return "Paraformer";
    case ModelFamily::Parakeet: return "Parakeet";
    case ModelFamily::AppleSpeech: return "AppleSpeech";
    case ModelFamily::Diarization: return "Diarization";
    // Leaves the switch so that the function ends in a return on every path. An enumerator added
    // without a case of its own would also land there and be reported as "Denoise".
    case ModelFamily::Denoise: break;
  }
  return "Denoise";
}

// Adds up the stated sizes, so the result is a floor as well. "diarize-campplus" gives 5992913 +
// 28281138 = 34274051 bytes; "apple-speech" has no files and gives 0, which anything dividing by
// the total must allow for.
std::uint64_t CatalogModel::total_size() const {
  std::uint64_t total = 0;
  for (const ModelFile& file : files) total += file.size_bytes;
  return total;
}

// Joins the parts as they are: nothing is escaped, and a hub address with a final "/" would
// produce a double one. With the repository "ggerganov/whisper.cpp" and the file
// "ggml-tiny-q5_1.bin" the path becomes "/ggerganov/whisper.cpp/resolve/main/ggml-tiny-q5_1.bin".
// An empty file name is allowed and leaves the trailing "/" in place.
std::string hub_file_url(std::string_view hub_url, std::string_view repository,
                         std::string_view file) {
  return fmt::format("{}/{}/resolve/main/{}", hub_url, repository, file);
}

// The list that every Whisper row carries, whatever its size or format. It is much shorter than
// the roughly 99 languages that the descriptions mention.
std::vector<std::string> whisper_languages() { return {"yue", "zh", "en", "ja"}; }

// The order of the rows matters: resolve_catalog_id falls back to the first row when it does not
// know an id, so whatever stands at the top becomes the choice for outdated settings. An id is
// also a folder name; changing one makes an installed copy look absent, and it must remain a
// single plain path component.
std::vector<CatalogModel> local_model_catalog(const CatalogSources& sources) {
  // Source of all rows of the WhisperCpp family, each of which is one "ggml" file.
  const Source ggml{hub_file_url(sources.hub_url, "ggerganov/whisper.cpp", "")};
  // Serves two rows, which take different model files, "model.int8.onnx" and "model.onnx", but the
  // same "tokens.txt". The quantised and the full model are separate ids and so can be installed
  // side by side.
  const Source sense_voice =
      toolkit_repository(sources, "sherpa-onnx-sense-voice-zh-en-ja-ko-yue-2024-07-17");
  const Source paraformer = toolkit_repository(sources, "sherpa-onnx-paraformer-zh-2024-03-09");
  const Source parakeet = toolkit_repository(sources, "sherpa-onnx-nemo-parakeet-tdt-0.6b-v2-int8");
  // A streaming model comes as encoder, decoder and joiner with a token table, and the published
  // names, epoch numbers included, are also the names on disk.
  const Source zipformer =
      toolkit_repository(sources, "sherpa-onnx-streaming-zipformer-bilingual-zh-en-2023-02-20");
  // This source and the next serve the Whisper family, whose rows have separate encoder, decoder
  // and token files, unlike the single files of whisper.cpp.
  const Source large = toolkit_repository(sources, "sherpa-onnx-whisper-large-v3");
  const Source medium = toolkit_repository(sources, "sherpa-onnx-whisper-medium");
  // Go by `family`, not by the id, to tell a row's format. "whisper-medium" is a set of ONNX files
  // for the speech toolkit, while "whisper-medium-gpu" is one whisper.cpp file, and its label says
  // CPU. Precision is coarser than the labels: the q8 row is listed as Int8, as the enumeration
  // has no value for q8. "apple-speech" omits `files` altogether, so code that walks the rows must
  // accept an empty list.
  return {
      {.id = "whisper-large-v3-turbo-q8",
       .label = "Whisper large-v3-turbo · CPU (whisper.cpp) · q8",
       .files = {ggml.file("ggml-large-v3-turbo-q8_0.bin", 874188075)},
       .languages = whisper_languages(),
       .description = "Whisper large-v3-turbo run by whisper.cpp on the CPU at q8 precision — real "
                      "Cantonese (yue) + ~99 languages and very accurate, but on the CPU too slow "
                      "to keep up with live speech: best for files. ~0.85 GB.",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-large-v3-turbo-q5",
       .label = "Whisper large-v3-turbo · CPU (whisper.cpp) · q5",
       .files = {ggml.file("ggml-large-v3-turbo-q5_0.bin", 574041195)},
       .languages = whisper_languages(),
       .description = "Whisper large-v3-turbo run by whisper.cpp on the CPU — real Cantonese (yue) "
                      "+ ~99 languages. A lighter, faster alternative to q8, at slightly lower "
                      "precision, yet still too slow for live speech. q5-quantized (~0.55 GB).",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-large-v3-turbo",
       .label = "Whisper large-v3-turbo · CPU (whisper.cpp) · full",
       .files = {ggml.file("ggml-large-v3-turbo.bin", 1550000000)},
       .languages = whisper_languages(),
       .description =
           "Full-precision large-v3-turbo run by whisper.cpp on the CPU — the most accurate turbo, "
           "a touch slower and larger than q8; for files, not live speech. Real Cantonese (yue) + "
           "~99 languages. ~1.6 GB.",
       .precision = ModelPrecision::Full,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-large-v3-gpu",
       .label = "Whisper large-v3 · CPU (whisper.cpp) · q5 (most accurate)",
       .files = {ggml.file("ggml-large-v3-q5_0.bin", 1081140203)},
       .languages = whisper_languages(),
       .description = "The full Whisper large-v3 (32-layer decoder, not distilled) run by "
                      "whisper.cpp on the CPU — the most accurate option, best for files with the "
                      "Accurate mode. Slower than turbo, and too slow for live speech; ~1.1 GB.",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
      {.id = "sense-voice",
       .label = "SenseVoice · multilingual · int8 (fast)",
       .files = {sense_voice.file("model.int8.onnx", 239233841),
                 sense_voice.file("tokens.txt", 315894)},
       .languages = sense_voice_languages(),
       .description = "Small multilingual model (~234M params), int8-quantized. Fast and light on "
                      "memory, especially strong for Chinese, Cantonese, Japanese, and Korean.",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::SenseVoice},
      {.id = "sense-voice-fp32",
       .label = "SenseVoice · multilingual · fp32 (most accurate)",
       .files = {sense_voice.file("model.onnx", 937617178), sense_voice.file("tokens.txt", 315894)},
       .languages = sense_voice_languages(),
       .description = "Small multilingual model (~234M params), full precision. Highest accuracy, "
                      "but a much larger download and a little slower than int8.",
       .precision = ModelPrecision::Fp32,
       .family = ModelFamily::SenseVoice},
      {.id = "paraformer-zh",
       .label = "Paraformer · zh + en · int8 (fast)",
       .files = {paraformer.file("model.int8.onnx", 227330205),
                 paraformer.file("tokens.txt", 75354)},
       .languages = {"zh", "en"},
       .description =
           "FunASR Paraformer (Chinese + English) via sherpa-onnx — a non-autoregressive "
           "recognizer that runs fast on the CPU and emits timestamps. Often stronger on Mandarin "
           "than SenseVoice. Offline (not for live captions). int8 (~0.22 GB).",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::Paraformer},
      {.id = "parakeet-en",
       .label = "Parakeet · English · int8 (accurate)",
       .files = {parakeet.file("encoder.int8.onnx", 652184296),
                 parakeet.file("decoder.int8.onnx", 7257753),
                 parakeet.file("joiner.int8.onnx", 1739080), parakeet.file("tokens.txt", 9384)},
       .languages = {"en"},
       .description = "NVIDIA NeMo Parakeet TDT 0.6B (English only) via sherpa-onnx — among the "
                      "most accurate open English recognizers, run on the CPU. Offline; English "
                      "audio only. int8 (~0.63 GB).",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::Parakeet},
      {.id = "streaming-zipformer-zh-en",
       .label = "Streaming Zipformer · zh + en · low latency",
       .files = {zipformer.file("encoder-epoch-99-avg-1.int8.onnx", 181895032),
                 zipformer.file("decoder-epoch-99-avg-1.int8.onnx", 13091040),
                 zipformer.file("joiner-epoch-99-avg-1.int8.onnx", 3228404),
                 zipformer.file("tokens.txt", 56317)},
       .languages = {"zh", "en"},
       .description = "Streaming Zipformer transducer (Chinese + English) — emits words as you "
                      "speak (~200-300 ms latency) and runs in real time on the CPU. Lower "
                      "accuracy than Whisper but far snappier; best for live captions (~0.2 GB).",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::StreamingTransducer},
      {.id = "apple-speech",
       .label = "On-device speech · local Whisper · streaming",
       .languages = sense_voice_languages(),
       .description = "On-device speech from a local Whisper model (base, small or tiny, the first "
                      "that is installed) run by whisper.cpp on the CPU, cut into phrases by the "
                      "voice-activity detector — fully private. Shows each phrase as you speak it. "
                      "With none of them installed, the first use downloads Whisper base (~60 MB).",
       .precision = ModelPrecision::Other,
       .family = ModelFamily::AppleSpeech},
      {.id = "whisper-large-v3",
       .label = "Whisper large-v3 · 99+ languages · int8",
       .files = {large.file("large-v3-encoder.int8.onnx", 766671985),
                 large.file("large-v3-decoder.int8.onnx", 1008265203),
                 large.file("large-v3-tokens.txt", 816730)},
       .languages = whisper_languages(),
       .description =
           "OpenAI Whisper large-v3 (int8) — the most accurate, broadest option, ~99 languages "
           "including Cantonese (yue). Large (~1.8 GB) and noticeably slower than SenseVoice.",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::Whisper},
      {.id = "whisper-medium",
       .label = "Whisper medium · 99+ languages · int8",
       .files = {medium.file("medium-encoder.int8.onnx", 374196283),
                 medium.file("medium-decoder.int8.onnx", 571059257),
                 medium.file("medium-tokens.txt", 816730)},
       .languages = whisper_languages(),
       .description = "OpenAI Whisper medium (int8) — a middle ground: ~99 languages, smaller and "
                      "faster than large-v3 with somewhat lower accuracy (~0.95 GB).",
       .precision = ModelPrecision::Int8,
       .family = ModelFamily::Whisper},
      {.id = "whisper-tiny",
       .label = "Whisper tiny · CPU (whisper.cpp) · q5",
       .files = {ggml.file("ggml-tiny-q5_1.bin", 32152673)},
       .languages = whisper_languages(),
       .description =
           "Whisper tiny run by whisper.cpp on the CPU — the smallest, fastest size. ~99 languages "
           "but markedly lower accuracy; best for quick drafts or very low-resource machines. q5 "
           "(~32 MB).",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-base",
       .label = "Whisper base · CPU (whisper.cpp) · q5",
       .files = {ggml.file("ggml-base-q5_1.bin", 59707625)},
       .languages = whisper_languages(),
       .description = "Whisper base run by whisper.cpp on the CPU — small and fast, with modest "
                      "accuracy. ~99 languages. A step up from tiny for light workloads. q5 "
                      "(~60 MB).",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-small",
       .label = "Whisper small · CPU (whisper.cpp) · q5",
       .files = {ggml.file("ggml-small-q5_1.bin", 190085487)},
       .languages = whisper_languages(),
       .description = "Whisper small run by whisper.cpp on the CPU — a good balance of speed and "
                      "accuracy at a low memory cost. ~99 languages. q5 (~190 MB).",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
      {.id = "whisper-medium-gpu",
       .label = "Whisper medium · CPU (whisper.cpp) · q5",
       .files = {ggml.file("ggml-medium-q5_0.bin", 539212467)},
       .languages = whisper_languages(),
       .description = "Whisper medium run by whisper.cpp on the CPU — high accuracy across ~99 "
                      "languages, between small and large-v3. A strong middle option when large-v3 "
                      "is heavier than you need. q5 (~539 MB).",
       .precision = ModelPrecision::Q5,
       .family = ModelFamily::WhisperCpp},
  };
}

std::vector<CatalogModel> shared_model_catalog(const CatalogSources& sources) {
  // Speech rows go first, so the first row, and with it the fallback for unknown ids, is the same
  // in both catalogues.
  std::vector<CatalogModel> catalogue = local_model_catalog(sources);
  // The temporary vector lives until the end of this statement, so its rows can be moved out,
  // which spares copying their strings.
  std::ranges::move(speaker_and_denoise_models(sources), std::back_inserter(catalogue));
  return catalogue;
}

// Compares ids exactly, including case, and stops at the first match. The pointer leads into the
// caller's catalogue and is valid only while that is neither destroyed nor resized. Passing the
// result of shared_model_catalog directly would leave it dangling once the statement ends, so keep
// the catalogue in a variable.
const CatalogModel* find_model(std::span<const CatalogModel> catalogue, std::string_view id) {
  const auto row = std::ranges::find(catalogue, id, &CatalogModel::id);
  // The end iterator must not be dereferenced, so a missing id and an empty catalogue both take
  // the nullptr branch.
  return row == catalogue.end() ? nullptr : &*row;
}

}  // namespace dorsk::models
