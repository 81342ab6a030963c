/*
 * Groups a note's texts into passages, has them embedded, and keeps the vectors in the `chunk`
 * table beside the name of their model. `embed_note_chunks` touches no database, so the slow work
 * can be done before a transaction opens; `replace_chunks` then writes its result inside one.
 * `reset_index` and `adopt_model` keep the recorded model and the stored vectors in step.
 */
#include "chunks.h"

#include <bit>
#include <cstring>

#include "dorsk/base/text.h"
#include "rows.h"

namespace dorsk::library {
namespace {

constexpr std::size_t kMaxChunkChars = 512;
constexpr std::string_view kModelKey = "embed_model";

static_assert(std::endian::native == std::endian::little, "vectors are stored little-endian");

sqlite::Blob to_blob(const Embedding& vector) {
  return {{reinterpret_cast<const char*>(vector.data()), vector.size() * sizeof(float)}};
}

// Stored bytes need not be aligned for `T`, and reading them through a cast pointer would be
// undefined, hence the copy.
template <class T>
T load_unaligned(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

std::vector<std::string> chunk_texts(std::span<const std::string> texts) {
  std::vector<std::string> chunks;
  std::size_t last_chunk_chars = 0;
  for (const std::string& untrimmed : texts) {
    const std::string_view text = trim(untrimmed);
    if (text.empty()) continue;
    const std::size_t chars = char_count(text);
    // The 1 is the joining space. A chunk of 300 characters still takes a text of 211 (300 + 1 +
    // 211 = 512), while one of 212 opens a new chunk. A text longer than the limit gets a chunk to
    // itself, as nothing fits behind it.
    if (!chunks.empty() && last_chunk_chars + 1 + chars <= kMaxChunkChars) {
      chunks.back().append(" ").append(text);
      last_chunk_chars += 1 + chars;
    } else {
      chunks.emplace_back(text);
      last_chunk_chars = chars;
    }
  }
  return chunks;
}

LibraryResult<std::vector<Chunk>> embed_note_chunks(const Embedder& embedder,
                                                    std::span<const std::string> texts,
                                                    const std::stop_token& stop) {
  std::vector<std::string> passages = chunk_texts(texts);
  if (passages.empty()) return {};
  std::vector<Embedding> vectors = TRY(embedder.embed_passages(passages, stop));
  // The loop below takes one vector for each passage by index, so fewer would be read past the
  // end.
  if (vectors.size() < passages.size()) {
    return embedding_failure("{} vectors for {} chunks", vectors.size(), passages.size());
  }
  std::vector<Chunk> chunks;
  chunks.reserve(passages.size());
  for (std::size_t i = 0; i < passages.size(); ++i) {
    chunks.push_back({std::move(passages[i]), std::move(vectors[i])});
  }
  return chunks;
}

float similarity(const Embedding& query, sqlite::Blob stored) {
  // Checked before any read, because the loops below use the query's length as the bound for both
  // sides.
  if (stored.bytes.size() / sizeof(float) != query.size()) return 0;
  const char* bytes = stored.bytes.data();
  // Four sums side by side, which the compiler may not make of one by itself.
  using Four [[gnu::vector_size(4 * sizeof(float))]] = float;
  Four sums{};
  std::size_t i = 0;
  // With 10 dimensions this loop covers 0 to 7, and the one after it adds 8 and 9.
  for (; i + 4 <= query.size(); i += 4) {
    sums += load_unaligned<Four>(&query[i]) * load_unaligned<Four>(bytes + i * sizeof(float));
  }
  float sum = sums[0] + sums[1] + sums[2] + sums[3];
  for (; i < query.size(); ++i) sum += query[i] * load_unaligned<float>(bytes + i * sizeof(float));
  return sum;
}

LibraryResult<> replace_chunks(sqlite::Connection& db, std::string_view id,
                               std::span<const Chunk> chunks) {
  TRY(db.execute("DELETE FROM chunk WHERE meeting_id = ?1", id));
  auto insert = TRY(
      db.prepare("INSERT INTO chunk (meeting_id, idx, text, embedding) VALUES (?1, ?2, ?3, ?4)"));
  for (std::int64_t idx = 0; const Chunk& chunk : chunks) {
    TRY(insert.execute(id, idx++, chunk.text, to_blob(chunk.embedding)));
  }
  // Reached with no chunks too, so a note without text does not go on waiting.
  TRY(db.execute("UPDATE sync_note SET needs_embed = 0 WHERE meeting_id = ?1", id));
  return {};
}

LibraryResult<> reset_index(sqlite::Connection& db, std::string_view model_id) {
  TRY(db.execute_batch("DELETE FROM chunk; UPDATE sync_note SET needs_embed = 1"));
  return write_meta(db, kModelKey, model_id);
}

LibraryResult<> adopt_model(sqlite::Connection& db, std::string_view model_id) {
  const auto recorded = TRY(read_meta(db, kModelKey));
  if (recorded == model_id) return {};
  const bool has_embeddings = TRY(db.one<bool>("SELECT EXISTS (SELECT 1 FROM chunk)"));
  // A different recorded model, or an empty table, leads to a full reset, which also flags the
  // notes. Vectors with no model on record are kept and from now on count as this model's.
  if (recorded || !has_embeddings) return reset_index(db, model_id);
  return write_meta(db, kModelKey, model_id);
}

}  // namespace dorsk::library
