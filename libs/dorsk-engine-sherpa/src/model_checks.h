#pragma once

#include "dorsk/sherpa/engines.h"

// The toolkit ends the process when a model lacks metadata that it wants or a token list is
// malformed. Each of these looks for what the toolkit would stumble over in one family.

namespace dorsk::sherpa {

Result<> check_sense_voice(const Path& model, const Path& tokens);
Result<> check_paraformer(const Path& model, const Path& tokens);
Result<> check_parakeet(const TransducerFiles& files);
Result<> check_zipformer(const TransducerFiles& files);
Result<> check_silero(const Path& model);
Result<> check_gtcrn(const Path& model);
Result<> check_speaker_embedding(const Path& model);
Result<> check_speaker_segmentation(const Path& model);

/// Gives the language codes that the model knows: none for an English-only one, which ignores
/// the language.
Result<std::vector<std::string>> check_whisper(const Path& encoder, const Path& decoder,
                                               const Path& tokens);

/// Whether a check has passed; its complaint goes to standard error, like the toolkit's own.
bool passed(const Result<>& check);

}  // namespace dorsk::sherpa
