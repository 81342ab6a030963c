#pragma once

#include "deployment/deployment.h"

namespace dorsk::hosts {

/// The whole program: picks the host that the command line asks for and gives the exit status.
int run_app(const Deployment& deployment, int argc, char** argv);

}  // namespace dorsk::hosts
