#pragma once

#include "deployment/deployment.h"
#include "shell/host_link.h"

namespace dorsk::hosts {

/// Shows the front end until the window is closed or the exit is requested. When the application
/// already has a window, hands `links` to that one instead.
Result<> run_window(const Deployment& deployment, shell::ExitRequest& exit,
                    const std::vector<std::string>& links);

}  // namespace dorsk::hosts
