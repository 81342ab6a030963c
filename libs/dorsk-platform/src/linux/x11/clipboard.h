/*
 * Gives access to the clipboard of the X11 display, or fails when there is none.
 */
#pragma once

#include "dorsk/platform/desktop_input.h"

namespace dorsk::platform::x11 {

Result<std::unique_ptr<Clipboard>> open_clipboard();

}  // namespace dorsk::platform::x11
