/*
 * Gives an embedding the number of the voice whose centroid points most nearly the same way, or
 * opens a new voice. Numbers are indexes into `centroids_`, whose entries are never removed or
 * reordered, so a number keeps its meaning.
 */
#include "known_voices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace dorsk::sherpa {
namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

// Goes by the length of `a`, so `b` must hold at least as many values.
float dot(const std::vector<float>& a, const std::vector<float>& b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0F);
}

float norm(const std::vector<float>& vector) { return std::sqrt(dot(vector, vector)); }

}  // namespace

std::uint32_t KnownVoices::identify(std::vector<float> embedding, bool long_enough) {
  if (const float length = norm(embedding); length > kEpsilon) {
    for (float& value : embedding) value /= length;
  }
  std::uint32_t closest = 0;
  float best = std::numeric_limits<float>::lowest();
  for (std::uint32_t voice = 0; voice < centroids_.size(); ++voice) {
    const float length = norm(centroids_[voice]);
    const float similarity = length > kEpsilon ? dot(embedding, centroids_[voice]) / length : 0;
    // A tie goes to the later voice.
    if (similarity < best) continue;
    best = similarity;
    closest = voice;
  }
  if (centroids_.empty() || (long_enough && best < threshold_)) {
    centroids_.push_back(std::move(embedding));
    return static_cast<std::uint32_t>(centroids_.size() - 1);
  }
  if (long_enough) {
    std::vector<float>& centroid = centroids_[closest];
    // The sum grows with each match; identify divides by its length, so only its direction counts.
    std::ranges::transform(centroid, embedding, centroid.begin(), std::plus());
  }
  return closest;
}

}  // namespace dorsk::sherpa
