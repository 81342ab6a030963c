/*
 * Turns search hits into JSON objects, one form for hits on notes and one for hits on single
 * segments.
 */
#include "dorsk/library/search.h"

namespace dorsk::library {

// The score goes out as the search gave it, and its direction differs: keyword scores from the
// index are better when lower, semantic and hybrid ones when higher.
Json to_json(const SearchHit& hit) {
  return Json::object({{"meeting_id", hit.meeting_id},
                       {"title", hit.title},
                       {"started_at_ms", hit.started_at_ms},
                       {"snippet", hit.snippet},
                       {"score", hit.score}});
}

Json to_json(const SegmentHit& hit) {
  return Json::object({{"meeting_id", hit.meeting_id},
                       {"title", hit.title},
                       {"started_at_ms", hit.started_at_ms},
                       {"idx", hit.idx},
                       {"start_ms", hit.start_ms},
                       {"end_ms", hit.end_ms},
                       {"speaker", hit.speaker},
                       {"source", hit.source},
                       {"snippet", hit.snippet},
                       {"score", hit.score}});
}

}  // namespace dorsk::library
