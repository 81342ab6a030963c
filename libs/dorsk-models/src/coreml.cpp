/*
 * Finds and installs the Core ML encoder that accompanies a Whisper model. A catalog model is
 * matched by file name to a known archive, whose address is derived from the model's own; the
 * install then downloads that archive into the model's folder, unpacks it beside its destination
 * and renames it into place. The presence of the final folder is what marks an encoder as
 * installed, so it must not appear before its contents are complete.
 */
#include "dorsk/models/coreml.h"

#include <algorithm>
#include <map>

#include "dorsk/base/scope.h"
#include "zip_archive.h"

namespace dorsk::models {
namespace {

/// "ggml-tiny" for "ggml-tiny-q5_1.bin": every quantisation shares one encoder.
std::string_view unquantised_stem(std::string_view file_name) {
  const std::string_view stem = file_name.substr(0, file_name.rfind('.'));
  // With no dash, rfind gives npos; min turns that into the stem's length, giving an empty suffix
  // where substr would otherwise throw.
  const std::string_view suffix = stem.substr(std::min(stem.rfind('-'), stem.size()));
  // "-q5_1" passes. "-tiny" is also five characters long but has 't' at index 1, so it stays part
  // of the stem. The length test comes first and guards the indexing.
  const bool quantised = suffix.size() == 5 && suffix[1] == 'q' && suffix[3] == '_';
  return quantised ? stem.substr(0, stem.size() - suffix.size()) : stem;
}

CoreResult<> unpack_encoder(const Path& archive, const Path& encoder_dir,
                            const std::stop_token& stop) {
  const Path scratch = encoder_dir.string() + ".unpacking";
  // An interrupted run may have left a partial folder here, whose files would mix with the new
  // ones.
  TRY(remove_tree(scratch));
  const ScopeExit clean_up([&] { (void)remove_tree(scratch); });
  TRY(extract_zip(archive, scratch, stop));
  const Path unpacked = scratch / encoder_dir.filename();
  if (!is_folder(unpacked)) {
    return model_failure("the Core ML archive holds no {}", encoder_dir.filename().string());
  }
  TRY(rename_path(unpacked, encoder_dir));
  return {};
}

CoreResult<> fetch_encoder(const Downloader& downloader, const CoreMlEncoder& encoder,
                           const Path& model_dir, const InstallProgress& progress,
                           const std::stop_token& stop) {
  const File turn = TRY(File::open(model_dir, File::Mode::Read));
  TRY(turn.lock(stop));
  // Checked again under the lock: another holder may have finished this install while we waited.
  if (is_folder(model_dir / encoder.dir_name)) return {};

  const Path archive = model_dir / (encoder.dir_name + ".zip.part");
  const auto report = [&](std::uint64_t done) {
    // The download may run past the stated size, up to download_limit, so the count is capped to
    // keep progress within its total.
    progress(std::min(done, encoder.size_bytes), encoder.size_bytes);
  };
  TRY(downloader.download_with_resume(encoder.url, archive, download_limit(encoder.size_bytes),
                                      report, stop));
  CoreResult<> unpacked = unpack_encoder(archive, model_dir / encoder.dir_name, stop);
  // A cancelled unpacking keeps the archive for the next try; after any other failure it goes, so
  // that a bad archive is not reused.
  if (unpacked || !stop.stop_requested()) (void)remove_file(archive);
  return unpacked;
}

}  // namespace

std::optional<CoreMlEncoder> coreml_encoder_for(const CatalogModel& model) {
  static const std::map<std::string_view, std::uint64_t> kArchiveSizes{
      {"ggml-tiny", 15037446},       {"ggml-base", 37922638},
      {"ggml-small", 163083239},     {"ggml-medium", 567829413},
      {"ggml-large-v3", 1175711232}, {"ggml-large-v3-turbo", 1173393014}};

  const auto file = std::ranges::find_if(
      model.files, [](const ModelFile& each) { return each.name.ends_with(".bin"); });
  if (model.family != ModelFamily::WhisperCpp || file == model.files.end()) return std::nullopt;
  const auto known = kArchiveSizes.find(unquantised_stem(file->name));
  if (known == kArchiveSizes.end()) return std::nullopt;

  const std::string dir_name = fmt::format("{}-encoder.mlmodelc", known->first);
  // The archive is expected in the same remote folder as the model file, so the last path segment
  // is swapped.
  const std::string source = file->url.substr(0, file->url.rfind('/'));
  return CoreMlEncoder{fmt::format("{}/{}.zip", source, dir_name), dir_name, known->second};
}

CoreResult<> install_coreml_encoder(const ModelStore& store, std::string_view id,
                                    const CoreMlEncoder& encoder, const InstallProgress& progress,
                                    const std::stop_token& stop) {
  if (!is_folder(store.models_dir / id / encoder.dir_name)) {
    const auto model_dir = installed_model_dir(store.models_dir, id);
    if (!model_dir) return model_failure("install the model {} before its Core ML encoder", id);
    TRY(fetch_encoder(*store.downloader, encoder, *model_dir, progress, stop));
  }
  // Also reached when the encoder was already there, so callers see a completed total either way.
  progress(encoder.size_bytes, encoder.size_bytes);
  return {};
}

}  // namespace dorsk::models
