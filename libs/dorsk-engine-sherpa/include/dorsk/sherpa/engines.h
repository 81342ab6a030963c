#pragma once

#include <memory>

#include "dorsk/base/file.h"
#include "dorsk/core/engine.h"

// The recognisers of the sherpa-onnx speech toolkit. Creating one loads its model. A model that
// is damaged or of another family is an error of the engine kind, with the reason on standard
// error. `DORSK_ONNX_PROVIDER` chooses the execution provider; the processor is the fallback.
//
// The offline engines give at most one segment a call, with words where the model times them.

namespace dorsk::sherpa {

struct TransducerFiles {
  Path encoder;
  Path decoder;
  Path joiner;
  Path tokens;
};

/// An empty language means "auto"; one that the model lacks is refused.
CoreResult<std::unique_ptr<OfflineEngine>> create_sense_voice_engine(const Path& model,
                                                                     const Path& tokens,
                                                                     const std::string& language);

/// An empty language, like "auto", is detected; one that the model lacks is refused.
CoreResult<std::unique_ptr<OfflineEngine>> create_sherpa_whisper_engine(const Path& encoder,
                                                                        const Path& decoder,
                                                                        const Path& tokens,
                                                                        std::string language);

CoreResult<std::unique_ptr<OfflineEngine>> create_paraformer_engine(const Path& model,
                                                                    const Path& tokens);

CoreResult<std::unique_ptr<OfflineEngine>> create_parakeet_engine(const TransducerFiles& files);

/// The session must be fed at one rate throughout. It decides itself where an utterance ends.
CoreResult<std::unique_ptr<StreamingSession>> create_streaming_transducer(
    const TransducerFiles& files);

}  // namespace dorsk::sherpa
