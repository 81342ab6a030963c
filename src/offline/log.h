/*
 * Gives the offline code one log under a shared name.
 */
#pragma once

#include "dorsk/base/log.h"

namespace dorsk::offline {

inline constexpr Log kLog{"app_lib::offline"};

}  // namespace dorsk::offline
