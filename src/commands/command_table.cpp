/*
 * Holds the parts of the command table that don't depend on a handler's type: fetching arguments
 * by key, keeping the first error, and adding and finding commands.
 */
#include "commands/command_table.h"

#include <algorithm>

#include "dorsk/base/panic.h"

namespace dorsk::commands {

const Json* detail::ArgumentReader::next_argument(bool required) {
  // After an error nothing more is read, so the first error is the one reported.
  if (!outcome_) return nullptr;
  // The count moves on before the lookup, so check finds the current key at index count - 1: for
  // the first argument, 1 - 1 = 0.
  const std::string_view key = keys_[arguments_read_++];
  const Json* value = request_.args.find(key);
  if (!value && required) check(fail("command {} missing required key {}", request_.name, key));
  return value;
}

void detail::ArgumentReader::check(const Result<>& outcome) {
  if (outcome) return;
  outcome_ = fail("invalid args `{}` for command `{}`: {}", keys_[arguments_read_ - 1],
                  request_.name, outcome.error());
}

const Command* CommandTable::find(std::string_view name) const {
  const auto entry = commands_.find(name);
  return entry == commands_.end() ? nullptr : &entry->second;
}

void CommandTable::add(std::string name, std::span<const std::string_view> keys, Command command) {
  // The key array is as long as the handler's parameter list demands. Giving two keys for three
  // parameters compiles and leaves the third empty, which is caught here.
  if (std::ranges::any_of(keys, &std::string_view::empty)) panic(name + " lacks an argument key");
  // emplace would silently keep the first command of that name.
  if (commands_.contains(name)) panic(name + " is in the command table twice");
  commands_.emplace(std::move(name), std::move(command));
}

}  // namespace dorsk::commands
