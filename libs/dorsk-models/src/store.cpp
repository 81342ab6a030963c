#include "dorsk/models/store.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/log.h"
#include "dorsk/base/text.h"

namespace dorsk::models {
namespace {

constexpr const char* kMarker = ".dorsk-ok";

CoreResult<> check_file(const Path& path, const ModelFile& file) {
  if (!file.sha256.empty()) return verify_sha256(path, file.sha256);
  const std::uint64_t size = TRY(size_of_file(path));
  if (size >= file.size_bytes) return {};
  return model_failure("{}: got {} bytes, expected at least {} — incomplete download", file.name,
                       size, file.size_bytes);
}

CoreResult<> install_file(const Downloader& downloader, const ModelFile& file, const Path& dir,
                          const Downloader::Progress& progress, const std::stop_token& stop) {
  const Path path = dir / file.name;
  if (check_file(path, file)) return {};
  if (file.sha256.empty()) {
    print_diagnostic("dorsk-models: downloading {} without a pinned checksum (size-checked only)",
                     file.name);
  }
  const Path part = dir / (file.name + ".part");
  TRY(downloader.download_with_resume(file.url, part, download_limit(file.size_bytes), progress,
                                      stop));
  if (auto checked = check_file(part, file); !checked) {
    (void)remove_file(part);  // Resuming it would only reproduce the same bytes.
    return checked;
  }
  TRY(commit_file(part, path));
  return {};
}

CoreResult<> install_files(const ModelStore& store, const CatalogModel& model, const Path& dir,
                           const InstallProgress& progress, const std::stop_token& stop) {
  TRY(create_folder(dir));
  const File turn = TRY(File::open(dir, File::Mode::Read));
  TRY(turn.lock(stop));

  const std::uint64_t total = model.total_size();
  std::uint64_t done = 0;
  const auto report = [&](std::uint64_t bytes) { progress(std::min(done + bytes, total), total); };
  for (const ModelFile& file : model.files) {
    TRY(install_file(*store.downloader, file, dir, report, stop));
    done += file.size_bytes;
    report(0);
  }
  TRY(write_file_atomically(dir / kMarker, model.id));
  return {};
}

}  // namespace

bool is_model_installed(const Path& models_dir, std::string_view id) {
  return is_plain_file_name(id) && is_file(models_dir / id / kMarker);
}

std::optional<Path> installed_model_dir(const Path& models_dir, std::string_view id) {
  if (!is_model_installed(models_dir, id)) return std::nullopt;
  return models_dir / id;
}

CoreResult<Path> install_model(const ModelStore& store, std::string_view id,
                               const InstallProgress& progress, const std::stop_token& stop) {
  const CatalogModel* model = find_model(store.catalogue, id);
  if (!model) return model_failure("unknown model {}", id);
  Path dir = store.models_dir / id;
  if (!is_model_installed(store.models_dir, id)) {
    TRY(install_files(store, *model, dir, progress, stop));
  }
  progress(model->total_size(), model->total_size());
  return dir;
}

CoreResult<> remove_installed_model(const Path& models_dir, std::string_view id) {
  if (!is_plain_file_name(id)) return {};
  const Path dir = models_dir / id;
  // The marker goes first, so that a removal cut short leaves nothing that looks installed.
  std::error_code unreadable;
  if (is_directory(symlink_status(dir, unreadable))) TRY(remove_file(dir / kMarker));
  TRY(remove_tree(dir));
  return {};
}

CoreResult<> verify_sha256(const Path& path, std::string_view expected_hex) {
  const std::string actual = to_hex(TRY(sha256_of_file(path)));
  if (equals_ignoring_ascii_case(actual, expected_hex)) return {};
  return model_failure("checksum mismatch for {}: expected {}, got {}", path.string(), expected_hex,
                       actual);
}

}  // namespace dorsk::models
