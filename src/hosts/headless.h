#pragma once

#include "deployment/deployment.h"

namespace dorsk::hosts {

/// Serves one JSON object a line on standard input and output, until the input ends or a signal
/// asks for the exit. At the end of the input, running commands may finish; a signal stops them.
Result<> run_headless(const Deployment& deployment);

}  // namespace dorsk::hosts
