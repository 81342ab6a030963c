/*
 * Covers the comparison of texts used to spot repeats: normalising, similarity of two whole texts,
 * containment of one in another, and the search among earlier texts.
 */
#include "dorsk/core/dedup.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

TEST(Dedup, ComparesOnlyLettersAndDigitsOfAnyScript) {
  EXPECT_EQ(normalize_text("Бюджет — 20 %, OK? 好。"), U"бюджет20ok好");
}

// "kitten" and "sitting" are three edits apart, so 1 - 3/7 is 4/7. Swapping the texts must change
// nothing.
TEST(Dedup, SimilarityIsTheEditDistanceOverTheGreaterLength) {
  const std::tuple<NormalizedText, NormalizedText, float> cases[] = {
      {U"", U"", 1},           {U"word", U"", 0},      {U"word", U"work", 0.75F},
      {U"abcd", U"bcda", 0.5}, {U"да", U"дата", 0.5F}, {U"kitten", U"sitting", 4.0F / 7}};
  for (const auto& [a, b, similarity] : cases) {
    EXPECT_FLOAT_EQ(text_similarity(a, b), similarity);
    EXPECT_FLOAT_EQ(text_similarity(b, a), similarity);
  }
}

// For "abcd" the nearest stretch is "abxd", one edit over four letters, which gives 0.75. Unlike
// similarity, the order of the arguments matters.
TEST(Dedup, ContainmentIsTheEditsToTheNearestStretchOverThePartsLength) {
  const std::tuple<NormalizedText, NormalizedText, float> cases[] = {
      {U"", U"anything", 1},
      {U"word", U"", 0},
      {U"contents", U"withoutspillingitscontents", 1},
      {U"inthatneighborhood", U"itmustbeintheneighborhood", 1 - 2.0F / 18},
      {U"abcd", U"xxabxdxx", 0.75F},
      {U"whole", U"who", 0.6F}};
  for (const auto& [part, whole, containment] : cases) {
    EXPECT_FLOAT_EQ(text_containment(part, whole), containment);
  }
}

TEST(Dedup, FindsAnyEarlierTextThatReachesTheThreshold) {
  const std::vector<NormalizedText> earlier{U"other", U"word"};
  // One edit in four letters is exactly 0.75, and reaching the threshold is enough.
  EXPECT_TRUE(find_near_duplicate(earlier, U"work", 0.75F));
  EXPECT_FALSE(find_near_duplicate(earlier, U"work", 0.8F));
  // With nothing earlier there is no duplicate, even at a threshold of 0.
  EXPECT_FALSE(find_near_duplicate(std::vector<NormalizedText>{}, U"", 0));
}

}  // namespace
}  // namespace dorsk
