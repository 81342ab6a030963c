#pragma once

#include "dorsk/library/embedder.h"
#include "sqlite.h"

namespace dorsk::library {

/// A stretch of a note's text with its vector.
struct Chunk {
  std::string text;
  Embedding embedding;
};

/// Joins the texts, trimmed, into chunks of at most 512 characters. No text is ever split.
std::vector<std::string> chunk_texts(std::span<const std::string> texts);

LibraryResult<std::vector<Chunk>> embed_note_chunks(const Embedder& embedder,
                                                    std::span<const std::string> texts,
                                                    const std::stop_token& stop);

/// The cosine similarity with a stored vector; 0 when that has another dimension.
float similarity(const Embedding& query, sqlite::Blob stored);

// These belong inside a transaction of the caller.

/// The note no longer waits for embedding afterwards.
LibraryResult<> replace_chunks(sqlite::Connection& db, std::string_view id,
                               std::span<const Chunk> chunks);
/// Drops every chunk, flags every note, and records the model that is to fill the index again.
LibraryResult<> reset_index(sqlite::Connection& db, std::string_view model_id);
/// Like `reset_index`, but keeps chunks that are not known to be another model's.
LibraryResult<> adopt_model(sqlite::Connection& db, std::string_view model_id);

}  // namespace dorsk::library
