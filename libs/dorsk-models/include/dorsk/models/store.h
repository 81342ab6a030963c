#pragma once

#include "dorsk/models/catalog.h"
#include "dorsk/models/downloader.h"

// A model lives in `<models_dir>/<id>` and counts as installed once its marker file is there.
// An id that is not one plain path component names no folder.

namespace dorsk::models {

/// Never changes once built, so any thread may use it.
struct ModelStore {
  Path models_dir;
  std::vector<CatalogModel> catalogue;
  std::shared_ptr<const Downloader> downloader;
};

/// Bytes done, never more than the total that follows.
using InstallProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

bool is_model_installed(const Path& models_dir, std::string_view id);
std::optional<Path> installed_model_dir(const Path& models_dir, std::string_view id);

/// Downloads and checks what is missing, and gives the model's folder. After a failure the next
/// call goes on where this one stopped. Installations of one model take turns, also across
/// processes.
CoreResult<Path> install_model(const ModelStore& store, std::string_view id,
                               const InstallProgress& progress, const std::stop_token& stop = {});

/// Removing a model that is not there succeeds.
CoreResult<> remove_installed_model(const Path& models_dir, std::string_view id);

CoreResult<> verify_sha256(const Path& path, std::string_view expected_hex);

}  // namespace dorsk::models
