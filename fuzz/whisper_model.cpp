#include "dorsk/whisper_cpp/engine.h"
#include "fuzzing.h"

using namespace dorsk;

// A model file comes from a download or from the user. Whatever it holds, loading it fails or
// succeeds, and the process lives.
FUZZ(bytes) {
  const fuzzing::MemoryFile file(bytes);
  (void)whisper_cpp::create_engine({file.path()});
}
