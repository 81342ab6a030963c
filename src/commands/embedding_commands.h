/*
 * Declares the registration of the embedding model commands; `models` must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "embedding/embedding_models.h"

namespace dorsk::commands {

void add_embedding_commands(CommandTable& table, embedding::EmbeddingModels& models);

}  // namespace dorsk::commands
