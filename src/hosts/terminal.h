#pragma once

#include "deployment/deployment.h"
#include "shell/host_link.h"

namespace dorsk::hosts {

/// An empty text leaves the choice to the host.
struct TranscribeArguments {
  std::string file;
  std::string model;
  std::string language;
  std::string format = "txt";
  std::string output;
};

/// Transcribes one file with the commands that a front end would use.
Result<> run_terminal(const Deployment& deployment, shell::ExitRequest& exit,
                      const TranscribeArguments& arguments);

}  // namespace dorsk::hosts
