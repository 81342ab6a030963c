#include "model_layout.h"

#include <ggml.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace dorsk::whisper_cpp {
namespace {

/// Little-endian 32-bit fields, and the bytes between them passed over unread.
class FieldReader {
 public:
  FieldReader(const Path& path, std::uint64_t size) : file_(path, std::ios::binary), size_(size) {}

  std::optional<std::int32_t> next() {
    std::int32_t value = 0;
    if (left() < sizeof value) return std::nullopt;
    file_.read(reinterpret_cast<char*>(&value), sizeof value);
    if (!file_) return std::nullopt;
    position_ += sizeof value;
    return value;
  }

  bool skip(std::uint64_t bytes) {
    // A seek empties the stream's buffer, and the vocabulary alone is 50 000 short skips.
    constexpr std::uint64_t kReadThrough = 4096;
    if (bytes > left()) return false;
    position_ += bytes;
    if (bytes <= kReadThrough)
      return static_cast<bool>(file_.ignore(static_cast<std::streamsize>(bytes)));
    return static_cast<bool>(file_.seekg(static_cast<std::streamoff>(position_)));
  }

  std::uint64_t left() const { return size_ - position_; }

 private:
  std::ifstream file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

struct HyperParameters {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx,
      n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

/// The types that Whisper files are written in. Their block sizes differ, and so the loader's
/// one check of a tensor's type, by its size, tells each apart from the others.
constexpr std::array kWeightTypes = {
    GGML_TYPE_F32,  GGML_TYPE_F16,  GGML_TYPE_Q4_0, GGML_TYPE_Q4_1, GGML_TYPE_Q5_0, GGML_TYPE_Q5_1,
    GGML_TYPE_Q8_0, GGML_TYPE_Q2_K, GGML_TYPE_Q3_K, GGML_TYPE_Q4_K, GGML_TYPE_Q5_K, GGML_TYPE_Q6_K,
};

/// Compared as a number: the enumeration cannot hold any value of the file.
bool is_weight_type(std::int32_t type) {
  return std::ranges::any_of(kWeightTypes, [type](ggml_type known) { return known == type; });
}

/// The library's own mapping ends the process for a value it does not know.
std::optional<ggml_type> type_of_file(std::int32_t ftype) {
  constexpr std::int32_t kVersionFactor = 1000;  // The quantisation version sits above it.
  switch (ftype % kVersionFactor) {
    case 0: return GGML_TYPE_F32;
    case 1: return GGML_TYPE_F16;
    case 2: return GGML_TYPE_Q4_0;
    case 3: return GGML_TYPE_Q4_1;
    case 7: return GGML_TYPE_Q8_0;
    case 8: return GGML_TYPE_Q5_0;
    case 9: return GGML_TYPE_Q5_1;
    case 10: return GGML_TYPE_Q2_K;
    case 11: return GGML_TYPE_Q3_K;
    case 12: return GGML_TYPE_Q4_K;
    case 13: return GGML_TYPE_Q5_K;
    case 14: return GGML_TYPE_Q6_K;
    default: return std::nullopt;
  }
}

/// The shapes of the Whisper sizes from tiny to large-v3 and their distilled forms. Tensors are
/// allocated from these numbers before any is read.
bool is_whisper_shape(const HyperParameters& h) {
  constexpr std::int32_t kHeadWidth = 64;
  constexpr std::array kWidths = {384, 512, 768, 1024, 1280};
  const auto is_layer_count = [](std::int32_t count) { return count >= 1 && count <= 32; };
  const std::optional<ggml_type> type = type_of_file(h.ftype);
  return h.n_vocab >= 51864 && h.n_vocab <= 51866 && h.n_audio_ctx == 1500 && h.n_text_ctx == 448 &&
         std::ranges::count(kWidths, h.n_audio_state) == 1 && h.n_text_state == h.n_audio_state &&
         h.n_audio_head == h.n_audio_state / kHeadWidth &&
         h.n_text_head == h.n_text_state / kHeadWidth && is_layer_count(h.n_audio_layer) &&
         is_layer_count(h.n_text_layer) && (h.n_mels == 80 || h.n_mels == 128) && type &&
         h.n_audio_state % ggml_blck_size(*type) == 0;
}

bool read_header(FieldReader& fields, HyperParameters& h) {
  constexpr std::int32_t kMagic = 0x67676d6c;  // "ggml"
  if (fields.next() != kMagic) return false;
  for (std::int32_t* field :
       {&h.n_vocab, &h.n_audio_ctx, &h.n_audio_state, &h.n_audio_head, &h.n_audio_layer,
        &h.n_text_ctx, &h.n_text_state, &h.n_text_head, &h.n_text_layer, &h.n_mels, &h.ftype}) {
    const auto value = fields.next();
    if (!value) return false;
    *field = *value;
  }
  return is_whisper_shape(h);
}

bool pass_filters(FieldReader& fields) {
  constexpr std::int32_t kMostFrequencies = 1024;
  const auto mels = fields.next();
  const auto frequencies = fields.next();
  return mels && frequencies && (*mels == 80 || *mels == 128) && *frequencies > 0 &&
         *frequencies <= kMostFrequencies &&
         fields.skip(std::uint64_t(*mels) * std::uint64_t(*frequencies) * sizeof(float));
}

bool pass_vocabulary(FieldReader& fields, const HyperParameters& h) {
  constexpr std::int32_t kLongestToken = 1024;
  const auto count = fields.next();
  if (!count || *count < 0 || *count > h.n_vocab) return false;
  for (std::int32_t i = 0; i < *count; ++i) {
    const auto length = fields.next();
    if (!length || *length < 0 || *length > kLongestToken || !fields.skip(*length)) return false;
  }
  return true;
}

/// One tensor's header, name and data. The loader reads the name and the shape into arrays of
/// the sizes that the header gives.
bool pass_tensor(FieldReader& fields) {
  constexpr std::int32_t kLongestName = 256;
  const auto dimensions = fields.next();
  const auto name_length = fields.next();
  const auto type = fields.next();
  if (!dimensions || !name_length || !type || *dimensions < 1 || *dimensions > 4 ||
      *name_length < 1 || *name_length > kLongestName || !is_weight_type(*type)) {
    return false;
  }
  std::int64_t elements = 1;
  for (std::int32_t i = 0; i < *dimensions; ++i) {
    const auto extent = fields.next();
    // The loader counts the elements in 32 bits.
    if (!extent || *extent < 1 || *extent > INT32_MAX / elements) return false;
    elements *= *extent;
  }
  const auto block = ggml_blck_size(static_cast<ggml_type>(*type));
  if (elements % block != 0) return false;
  const auto bytes =
      std::uint64_t(elements / block) * ggml_type_size(static_cast<ggml_type>(*type));
  return fields.skip(*name_length) && fields.skip(bytes);
}

}  // namespace

CoreResult<> check_model_layout(const Path& path) {
  const std::uint64_t size = TRY(size_of_file(path));
  FieldReader fields(path, size);
  HyperParameters parameters{};
  bool sound = read_header(fields, parameters) && pass_filters(fields) &&
               pass_vocabulary(fields, parameters) && fields.left() > 0;
  while (sound && fields.left() > 0) sound = pass_tensor(fields);
  if (!sound) return engine_failure("whisper.cpp: failed to load model {}", path.string());
  return {};
}

}  // namespace dorsk::whisper_cpp
