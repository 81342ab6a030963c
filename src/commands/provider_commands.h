/*
 * Declares the registration of the cloud provider commands; `providers` must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "providers/cloud_providers.h"

namespace dorsk::commands {

void add_provider_commands(CommandTable& table, providers::CloudProviders& providers);

}  // namespace dorsk::commands
