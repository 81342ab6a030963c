/*
 * Reads the metadata and the output width of an ONNX model without loading its weights.
 * ProtobufFile walks the file as nested protocol-buffer messages, each a range of bytes, and seeks
 * past the content of fields that nobody asked for. read_onnx_summary treats the whole file as the
 * outer message, requires a graph in it, and then collects the width and the entries. All reads
 * share one stream and one `position_`, so a walk must finish before the next one starts.
 */
#include "dorsk/sherpa/onnx_summary.h"

#include <fstream>

namespace dorsk::sherpa {
namespace {

// Field numbers of onnx.proto.
constexpr std::uint64_t kModelGraph = 7;
constexpr std::uint64_t kModelMetadata = 14;
constexpr std::uint64_t kEntryKey = 1;
constexpr std::uint64_t kEntryValue = 2;
constexpr std::uint64_t kGraphOutput = 12;
constexpr std::uint64_t kValueType = 2;
constexpr std::uint64_t kTypeTensor = 1;
constexpr std::uint64_t kTensorShape = 2;
constexpr std::uint64_t kShapeDimension = 1;
constexpr std::uint64_t kDimensionValue = 1;

constexpr const char* kDamaged = "the file is damaged or is no ONNX model";

/// A protocol-buffer field: the bytes it holds, by their place in the file, or its number.
struct Field {
  // Offsets from the start of the file, with `end` just past the last byte. They are equal for a
  // plain number and for an absent field.
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t number = 0;
};

class ProtobufFile {
 public:
  explicit ProtobufFile(const Path& path) : file_(path, std::ios::binary) {}

  /// Every occurrence of one field in a message.
  Result<std::vector<Field>> fields(const Field& message, std::uint64_t wanted) {
    std::vector<Field> found;
    for (position_ = message.begin; position_ < message.end;) {
      file_.seekg(static_cast<std::streamoff>(position_));
      const std::uint64_t tag = TRY(read_varint());
      // The low three bits of a tag are the wire type and the rest is the field number: 58 is 7 *
      // 8 + 2, so field 7 with a length before its bytes.
      const Field field = TRY(read_field(tag & 7, message.end));
      if (tag >> 3 == 0) return fail(kDamaged);
      if (tag >> 3 == wanted) found.push_back(field);
      // Jumps over the content, which the next turn's seek makes real; large tensors are thus
      // never read.
      position_ = field.end;
    }
    return found;
  }

  /// Follows the first occurrence of each field of `path`; an absent one is an empty message.
  Result<Field> descend(Field message, std::initializer_list<std::uint64_t> path) {
    for (const std::uint64_t step : path) {
      const std::vector<Field> found = TRY(fields(message, step));
      // The empty message starts and ends at 0, so further steps find nothing in it and the
      // outcome is empty too.
      message = found.empty() ? Field() : found.front();
    }
    return message;
  }

  Result<std::string> text(const Field& message, std::uint64_t wanted) {
    constexpr std::uint64_t kLongest = 16 << 20;
    const Field field = TRY(descend(message, {wanted}));
    // Checked before the string is allocated, so that a false length cannot ask for more than 16
    // MiB.
    if (field.end - field.begin > kLongest) return fail(kDamaged);
    std::string text(field.end - field.begin, '\0');
    file_.seekg(static_cast<std::streamoff>(field.begin));
    if (!file_.read(text.data(), std::ssize(text))) return fail(kDamaged);
    return text;
  }

 private:
  Result<std::uint64_t> read_varint() {
    std::uint64_t value = 0;
    char byte = 0;
    // Seven bits a byte, lowest first: the bytes AC 02 give 44 + 2 * 128 = 300. After ten bytes
    // without an end the number is refused.
    for (unsigned shift = 0; shift < 64 && file_.get(byte); shift += 7) {
      ++position_;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return fail(kDamaged);
  }

  Result<Field> read_field(std::uint64_t wire_type, std::uint64_t limit) {
    std::uint64_t number = 0;
    std::uint64_t size = 0;
    switch (wire_type) {
      case 0: number = TRY(read_varint()); break;
      case 1: size = 8; break;
      case 2: size = TRY(read_varint()); break;
      case 5: size = 4; break;
      default: return fail(kDamaged);
    }
    // The first test keeps the subtraction from wrapping, and comparing against the remaining room
    // avoids a sum that could overflow.
    if (position_ > limit || size > limit - position_) return fail(kDamaged);
    return Field{position_, position_ + size, number};
  }

  std::ifstream file_;
  std::uint64_t position_ = 0;
};

Result<std::optional<std::uint64_t>> read_output_width(ProtobufFile& file, const Field& graph) {
  const Field shape =
      TRY(file.descend(graph, {kGraphOutput, kValueType, kTypeTensor, kTensorShape}));
  const std::vector<Field> dimensions = TRY(file.fields(shape, kShapeDimension));
  // The width is the last dimension of the first output. One that has a name instead of a number
  // reads as 0 and counts as unknown, like a missing shape.
  if (dimensions.empty()) return std::nullopt;
  const std::uint64_t width = TRY(file.descend(dimensions.back(), {kDimensionValue})).number;
  return width > 0 ? std::optional(width) : std::nullopt;
}

}  // namespace

std::string_view OnnxSummary::entry(std::string_view key) const {
  const auto found = metadata.find(key);
  // The view points into `metadata`, so it must not outlive the summary.
  return found == metadata.end() ? std::string_view() : found->second;
}

Result<OnnxSummary> read_onnx_summary(const Path& path) {
  const Field model{.end = TRY(size_of_file(path).map_error(io_error_text))};
  // Opened just for the reason if that fails, which an ifstream would not give.
  TRY(File::open(path, File::Mode::Read).map_error(io_error_text));
  ProtobufFile file(path);
  const Field graph = TRY(file.descend(model, {kModelGraph}));
  if (graph.begin == graph.end) return fail(kDamaged);

  OnnxSummary summary{.output_width = TRY(read_output_width(file, graph))};
  const std::vector<Field> entries = TRY(file.fields(model, kModelMetadata));
  for (const Field& entry : entries) {
    std::string key = TRY(file.text(entry, kEntryKey));
    // A repeated key keeps its last value.
    summary.metadata[std::move(key)] = TRY(file.text(entry, kEntryValue));
  }
  return summary;
}

}  // namespace dorsk::sherpa
