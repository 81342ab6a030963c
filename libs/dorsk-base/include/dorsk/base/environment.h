#pragma once

#include <optional>
#include <string>

namespace dorsk {

/// The variable's value; none when it is unset or not UTF-8.
std::optional<std::string> env_var(const char* name);

/// The variable, trimmed, as a number; none when it is unset or no number.
std::optional<double> env_number(const char* name);

/// The physical processor cores that this process may run on; at least 1.
unsigned physical_core_count();

}  // namespace dorsk
