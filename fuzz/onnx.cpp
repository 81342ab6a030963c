/*
 * Gives arbitrary bytes to the ONNX summary reader, whose result is ignored.
 */
#include "dorsk/sherpa/onnx_summary.h"
#include "fuzzing.h"

using namespace dorsk;

FUZZ(bytes) {
  const fuzzing::MemoryFile file(bytes);
  (void)sherpa::read_onnx_summary(file.path());
}
