// A query of the keyword searches, over a small library whose texts hold what a query could
// mistake for syntax.

#include "dorsk/library/search.h"
#include "fuzzing.h"

using namespace dorsk;
using namespace dorsk::library;
using fuzzing::require;

namespace {

LibraryStore small_library() {
  LibraryStore store = LibraryStore::open_in_memory().value();
  const char* texts[] = {R"(he said "never" AND left)", "growth was 0% in May", "a_b or c\\d",
                         "NEAR(x) text:this* ^start",   "бюджет на год",        "我们明天开会"};
  for (std::size_t i = 0; const char* text : texts) {
    const std::string id = std::to_string(i++);
    require(store.save_meeting({.id = id, .transcript = {{.text = text, .is_final = true}}})
                .has_value());
  }
  return store;
}

}  // namespace

FUZZ(bytes) {
  static const LibraryStore store = small_library();
  const auto notes = keyword_search(store, bytes, 10);
  require(notes && notes->size() <= 6);
  const auto segments = segment_search(store, bytes, 10);
  require(segments && segments->size() <= 6);
}
