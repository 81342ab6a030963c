/*
 * Declares the registrations for the live session, its settings and the sound devices; the objects
 * passed must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "session/live_sessions.h"

namespace dorsk::commands {

void add_session_commands(CommandTable& table, session::LiveSessions& sessions);
void add_live_setting_commands(CommandTable& table, session::LiveSettings& settings);
void add_device_commands(CommandTable& table, platform::SoundSystem& sound);

}  // namespace dorsk::commands
