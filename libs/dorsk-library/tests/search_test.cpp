/*
 * Runs the keyword, segment, semantic and hybrid searches over small libraries and compares the
 * hits and their order. Notes have one-letter ids, so a whole result list can be written as one
 * short string. Tests of meaning must save their notes before they index, because the search ranks
 * the embeddings that indexing stored.
 */
#include "dorsk/library/search.h"

#include "dorsk/library/indexing.h"
#include "fixture.h"

namespace dorsk::library {
namespace {

class SearchTest : public LibraryFixture {
 protected:
  // Joins the ids in hit order, so "ba" checks both the members and the ranking. A note hit
  // through several segments appears several times, as in "aba".
  template <class Hit>
  static std::string ids(const std::vector<Hit>& hits) {
    std::string all;
    for (const Hit& hit : hits) all += hit.meeting_id;
    return all;
  }

  EmbeddedQuery index_and_embed(std::string_view query) {
    must(reindex_library(library, std::make_shared<CompassEmbedder>(), {}));
    return must(embed_search_query(*store.embedder(), query, {}));
  }
};

TEST_F(SearchTest, QueriesAreTakenLiterally) {
  save("a", {"мы долго обсуждали бюджет на следующий год", "бюджет"});
  save("b", {"growth was 0% in May", R"(he said "never" AND left)"});
  save("c", {"growth was 10 in May", "a_b or c\\d", "NEAR(x) text:this*"});
  // The second save replaces the first text, which is why "obsolete" finds nothing below.
  save("d", {"obsolete"});
  save("d", {"axb in May"});
  // Operators, quotes and wildcards count as plain text. "0%" finds only "b": as a pattern it
  // would also match the "10" in "c". "said NOT" finds nothing, because no note that holds "said"
  // holds the word "not". Ideographic spaces and NULs separate words, and a query without words
  // finds nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"БЮДЖЕТ", "a"},
      {"год\u3000бюджет", "a"},
      {"бюджет growth", ""},
      {"0%", "b"},
      {"_", "c"},
      {"\\", "c"},
      {"\"never\"", "b"},
      {"\"nev", "b"},
      {"said AND left", "b"},
      {"said NOT", ""},
      {"growth OR бюджет", ""},
      {"NEAR(x)", "c"},
      {"text:this*", "c"},
      {"gro*", ""},
      {"IN may", "dcb"},
      {"obsolete", ""},
      {" \n", ""},
      {std::string("said\0left", 9), "b"},
      {std::string(1, '\0'), ""},
  };
  for (const auto& [query, expected] : cases) {
    EXPECT_EQ(ids(must(keyword_search(store, query, 50))), expected) << query;
  }
}

TEST_F(SearchTest, AWordThatComesAgainCountsOnce) {
  save("a", {"the plan is ok"});
  save("b", {"a plan, a second plan, ok"});
  const auto repeated = [](std::string_view word, std::size_t times) {
    std::string query;
    for (std::size_t i = 0; i < times; ++i) query.append(word).append(i % 2 ? " " : "\t");
    return query;
  };
  // Snippet and score are part of the compared text, so a repeated word may change neither the
  // ranking nor the marking.
  const auto found = [&](std::string_view query) {
    std::vector<std::string> hits;
    for (const SearchHit& hit : must(keyword_search(store, query, 50))) {
      hits.push_back(fmt::format("{} {} {}", hit.meeting_id, hit.snippet, hit.score));
    }
    return hits;
  };
  for (const auto& [word, shouted] : {std::pair("plan", "PLAN"), std::pair("ok", "Ok")}) {
    const auto once = found(word);
    ASSERT_EQ(once.size(), 2) << word;
    EXPECT_EQ(found(fmt::format("{} {} {}", word, shouted, word)), once) << word;
    EXPECT_EQ(found(repeated(word, 50'000)), once) << word;
    EXPECT_EQ(must(segment_search(store, repeated(word, 50'000), 30)).size(), 2) << word;
  }
}

TEST_F(SearchTest, AQueryMayHoldMoreWordsThanSqliteTakesConditions) {
  std::vector<std::string> words;
  // 1200 words exceed SQLite's default expression depth of 1000, so one condition per word,
  // chained together, would fail. The note "some" holds a few of them and must stay out, which
  // shows that no word is dropped.
  for (int i = 0; i < 1200; ++i) words.push_back(fmt::format("w{:03}", i));
  const std::string all = join(words, " ");
  save("all", {all + " ok"});
  save("some", {"w001 w002 ok"});
  for (const std::string& query : {all, all + " ok"}) {
    EXPECT_EQ(ids(must(keyword_search(store, query, 50))), "all") << query.size();
    EXPECT_EQ(ids(must(segment_search(store, query, 30))), "all") << query.size();
  }
}

TEST_F(SearchTest, ANoteIsFoundOnceByItsBestSegment) {
  const std::string padding(200, 'x');
  save("a", {"ok, a budget " + padding, "the budget", "ok"});
  save("b", {"ok, one more budget talk"});
  // These segments keep "budget" uncommon, in 3 of 10 segments instead of 3 of 4, so that its
  // rarity can carry weight in the ranking.
  save("c", {"other", "words", "that", "make", "it", "rare"});

  const auto ranked = must(keyword_search(store, "budget", 50));
  EXPECT_EQ(ids(ranked), "ab");
  EXPECT_EQ(ranked[0].snippet, "the «budget»");
  // A lower keyword score is the better one.
  EXPECT_LT(ranked[0].score, ranked[1].score);
  EXPECT_EQ(ids(must(keyword_search(store, "budget", 1))), "a");
  EXPECT_EQ(ids(must(keyword_search(store, "budget", 0))), "");

  const auto scanned = must(keyword_search(store, "ok", 50));
  // For the two-letter word the later saved note comes first, whatever the lengths of the texts.
  EXPECT_EQ(ids(scanned), "ba");
  // The opening "ok, a budget " has 13 characters, and 107 of padding bring the cut to 120. The
  // snippet comes from the first matching segment of "a", not from its shorter last one.
  EXPECT_EQ(scanned[1].snippet, "ok, a budget " + padding.substr(0, 107) + "…");

  const auto segments = must(segment_search(store, "budget", 30));
  EXPECT_EQ(ids(segments), "aba");
  EXPECT_EQ(segments[0].start_ms, 1000);
  EXPECT_EQ(ids(must(segment_search(store, "ok", 2))), "ba");
}

TEST_F(SearchTest, MeaningRanksNotesByTheirBestChunk) {
  const std::string padding(500, 'x');
  save("a", {"north east " + padding});
  save("b", {"north east east " + padding, "north, yes, north"});
  save("c", {"east"});
  save("d", {"south"});
  save("e", {"north"});
  const EmbeddedQuery north = index_and_embed(" north ");
  // The text of "e" equals the query, yet with this embedding in place the note is missing from
  // the hits.
  execute("UPDATE chunk SET embedding = x'0000803F0000000000000000' WHERE meeting_id = 'e'");

  const auto hits = must(semantic_search(store, north, 50));
  EXPECT_EQ(ids(hits), "ba");
  EXPECT_EQ(hits[0].snippet, "north, yes, north");
  // "north east" points halfway between the two directions, so its cosine with north is the root
  // of one half. "east" and "south" are not hits at all.
  EXPECT_FLOAT_EQ(hits[1].score, std::sqrt(0.5F));
  EXPECT_EQ(ids(must(semantic_search(store, north, 1))), "b");
  // Vectors of different models cannot be compared, so another model's name finds nothing even
  // with the same vector.
  EXPECT_EQ(ids(must(semantic_search(store, {"another model", north.vector}, 50))), "");
}

TEST_F(SearchTest, HybridAddsReciprocalRanks) {
  save("d", {"north plan"});
  save("c", {"a longer plan"});
  save("b", {"north east"});
  save("a", {"north east east"});
  const EmbeddedQuery north = index_and_embed("north");

  // Each list adds 1 / (60 + position), counted from 0. "d" leads both lists and gets 1/60 twice;
  // "c" is second by keyword and "b" second by meaning, 1/61 each. "a", third by meaning, falls to
  // the limit of 3.
  const auto hits = must(hybrid_search(store, "plan", north, 3));
  EXPECT_EQ(ids(hits), "dbc");
  EXPECT_DOUBLE_EQ(hits[0].score, 2.0 / 60);
  EXPECT_EQ(hits[0].snippet, "north «plan»");
  EXPECT_DOUBLE_EQ(hits[1].score, 1.0 / 61);
  EXPECT_DOUBLE_EQ(hits[2].score, 1.0 / 61);
}

}  // namespace
}  // namespace dorsk::library
