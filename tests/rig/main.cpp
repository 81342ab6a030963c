// The program as tests run it: the JSON object in TALLOWICK_RIG_DEPLOYMENT overrides its
// deployment. The shipped program has no such override.

#include "dorsk/base/environment.h"
#include "dorsk/base/json_reader.h"
#include "dorsk/base/log.h"
#include "hosts/run_app.h"

namespace dorsk {
namespace {

Result<Deployment> rig_deployment() {
  const Json overrides = TRY(Json::parse(env_var("TALLOWICK_RIG_DEPLOYMENT").value_or("{}")));
  Deployment deployment = built_in_deployment();
  std::string ca_file;
  double clock_speed = 1;

  RecordReader reader(overrides);
  reader.optional("version", deployment.version);
  reader.optional("hubUrl", deployment.hub_url);
  reader.optional("mirrorUrl", deployment.mirror_url);
  reader.optional("releasesUrl", deployment.releases_url);
  reader.optional("apiUrlGlobal", deployment.api_url_global);
  reader.optional("apiUrlRu", deployment.api_url_ru);
  reader.optional("updaterPublicKey", deployment.updater_public_key);
  reader.optional("memoryBytes", deployment.memory_bytes);
  reader.optional("pageScript", deployment.page_script);
  reader.optional("caFile", ca_file);
  reader.optional("clockSpeed", clock_speed);
  TRY(reader.finish());

  deployment.ca_file = ca_file;
  deployment.clock = accelerated_clock(clock_speed);
  return deployment;
}

}  // namespace
}  // namespace dorsk

int main(int argc, char** argv) {
  const auto deployment = dorsk::rig_deployment();
  if (!deployment) {
    dorsk::print_diagnostic("TALLOWICK_RIG_DEPLOYMENT: {}", deployment.error());
    return EXIT_FAILURE;
  }
  return dorsk::hosts::run_app(*deployment, argc, argv);
}
