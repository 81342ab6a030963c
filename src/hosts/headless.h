#pragma once

#include "deployment/deployment.h"
#include "shell/host_link.h"

namespace dorsk::hosts {

/// Serves one JSON object a line on standard input and output, until the input ends or the exit
/// is requested. At the end of the input, running commands may finish; a request stops them.
Result<> run_headless(const Deployment& deployment, shell::ExitRequest& exit);

}  // namespace dorsk::hosts
