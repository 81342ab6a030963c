// embed MODEL_FOLDER TOKENIZER...: prints, for each tokenizer, the time it takes over a chunk of a
// note divided by the time that the model takes to embed that chunk.

#include "dorsk/base/clock.h"
#include "dorsk/embed/embedders.h"
#include "dorsk/embed/tokenizer.h"

namespace {

using namespace dorsk;

double fastest_seconds(const std::function<void()>& work) {
  Duration best = Duration::max();
  for (int round = 0; round < 30; ++round) {
    const Instant start = system_clock()->now();
    work();
    best = std::min(best, system_clock()->now() - start);
  }
  return to_seconds(best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return EXIT_FAILURE;
  std::string chunk;
  while (chunk.size() < 500) {
    chunk += "We need to approve the budget before the end of the month, don't we? ";
    chunk += "Please send me the renegotiated contract on Monday at 9:30. ";
  }
  const auto embedder =
      embed::load_ort_embedder(*embed::find_local_embedding_model("e5-small"), argv[1]).value();
  const double embedding = fastest_seconds([&] { embedder->embed_query(chunk, {}).value(); });

  for (const char* file : std::span(argv, argc).subspan(2)) {
    const auto tokenizer =
        embed::Tokenizer::from_json(Json::parse(read_file(file).value()).value()).value();
    fmt::print("{}\n", fastest_seconds([&] { tokenizer.encode(chunk, 512).value(); }) / embedding);
  }
}
