#include "dorsk/models/fit.h"

#include "dorsk/base/text.h"
#include "dorsk/testing/testing.h"

namespace dorsk::models {
namespace {

const std::vector<CatalogModel> kCatalogue = shared_model_catalog({"https://hub", "https://code"});

TEST(Fit, AModelNeedsSixTimesItsSize) {
  const CatalogModel& large = *find_model(kCatalogue, "whisper-large-v3");
  EXPECT_EQ(model_fit(large, {10654523508}).kind, FitVerdict::Kind::Ready);
  EXPECT_EQ(model_fit(large, {10654523507}).reason, "Large for 9 GB RAM — may run slowly");
  EXPECT_EQ(model_fit(kCatalogue.front(), {UINT64_MAX, true}).kind, FitVerdict::Kind::Blocked);
}

// whisper.cpp runs on the CPU here, and a local Whisper model serves on-device speech.
TEST(Fit, NoTextNamesWhatDoesNotRunHere) {
  std::vector<std::string> texts;
  for (const CatalogModel& model : kCatalogue) {
    texts.push_back(model.label);
    texts.push_back(model.description);
    for (const MachineProfile& machine : {MachineProfile{1}, MachineProfile{UINT64_MAX, true}}) {
      texts.push_back(model_fit(model, machine).reason.value_or(""));
    }
  }
  for (const std::string& text : texts) {
    for (const char* elsewhere :
         {"Metal", "macOS", "Core Audio", "ScreenCaptureKit", "GPU", "Apple"}) {
      EXPECT_FALSE(contains(text, elsewhere)) << text;
    }
  }
}

TEST(Fit, TheChipChoosesTheDefaultModel) {
  EXPECT_EQ(default_model_id(detect_machine_profile().tier, kCatalogue), "sense-voice");
  EXPECT_EQ(default_model_id(chip_tier("M1"), kCatalogue), "whisper-large-v3-turbo-q5");
  EXPECT_EQ(default_model_id(chip_tier("M3 Max Pro"), kCatalogue), "whisper-large-v3-turbo-q8");
  EXPECT_EQ(default_model_id(chip_tier("M2 Ultra"), kCatalogue), "whisper-large-v3-gpu");
  EXPECT_EQ(default_model_id(4, std::span(kCatalogue).last(1)), "denoise-gtcrn");
}

}  // namespace
}  // namespace dorsk::models
