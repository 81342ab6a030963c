/*
 * Imports a model by claiming a new folder, copying the files into it and then adding an entry to
 * the registry file. If a step after the claim fails, the folder is removed again. The list in
 * memory is read from the file at construction and replaced after each successful save. The file
 * is read again and written under one lock, so processes that import at the same time do not lose
 * each other's entries.
 */
#include "models/custom_model_registry.h"

#include "dorsk/base/lock_file.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/base/text.h"

namespace dorsk::models {
namespace {

constexpr const char* kRegistryFile = "registry.json";

std::optional<std::vector<CustomModel>> read_registry(const Path& dir) {
  return read_json_setting<std::vector<CustomModel>>(dir / kRegistryFile);
}

// Other characters are dropped at the start, become dashes inside and are trimmed at the end: " My
// Model (v2)!" gives "my-model--v2". A name without Latin letters or digits gives an empty slug,
// which leaves "custom-" as the base of the id.
std::string slug_of(std::string_view name) {
  std::string slug;
  for (const char32_t c : to_chars(to_ascii_lower(name))) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (kept || !slug.empty()) slug += kept ? static_cast<char>(c) : '-';
  }
  return std::string(trim_end(slug, '-'));
}

/// Gives the number of bytes copied.
IoResult<std::uint64_t> copy_durably(const Path& from, const Path& to,
                                     const std::stop_token& stop) {
  TRY(size_of_file(from));  // Refuses what is no regular file, before opening it could block.
  std::error_code unknown;
  const auto permissions = static_cast<unsigned>(status(from, unknown).permissions()) & 0777;
  const File source = TRY(File::open(from, File::Mode::Read));
  const File target = TRY(File::open(to, File::Mode::CreateNew, permissions));
  std::vector<char> block(kFileBlockSize);
  while (const std::size_t size = TRY(source.read(block))) {
    // Asked once for each block, so a long copy can be stopped midway. The partial file stays for
    // the caller to remove.
    if (stop.stop_requested()) return fail(std::make_error_code(std::errc::operation_canceled));
    TRY(target.write_all({block.data(), size}));
  }
  // The data is synced before the size is reported, so a model is recorded only after its files
  // have been.
  TRY(target.sync());
  return target.size();
}

// Fills in the files and the total size as it copies. After a failure both describe only the part
// that was copied.
Result<> copy_model_files(std::span<const Path> sources, const Path& folder, CustomModel& model,
                          const std::stop_token& stop) {
  for (const Path& source : sources) {
    const std::string name = source.filename();
    if (!is_valid_utf8(name)) return fail("model file has no valid name");
    const auto size = copy_durably(source, folder / name, stop);
    if (!size) return fail("cannot copy {}: {}", name, size.error().message());
    model.files.push_back(name);
    model.size_bytes += *size;
  }
  return {};
}

}  // namespace

// The registry is read through dir_, as `dir` has been moved from by then; this needs dir_ to be
// declared before models_.
CustomModelRegistry::CustomModelRegistry(Path dir)
    : dir_(std::move(dir)), models_(read_registry(dir_).value_or(std::vector<CustomModel>())) {
  (void)create_folder(dir_);
}

std::optional<CustomModel> CustomModelRegistry::find(std::string_view id) const {
  for (CustomModel& model : list()) {
    if (model.id == id) return std::move(model);
  }
  return std::nullopt;
}

/// Creating the folder is what takes an id, so an import never gets one that holds anything.
Result<std::string> CustomModelRegistry::claim_id(std::string_view name) const {
  const std::string base = "custom-" + slug_of(name);
  for (unsigned number = 1;; ++number) {
    std::string id = number == 1 ? base : fmt::format("{}-{}", base, number);
    std::error_code error;
    // The ids tried are "custom-tiny", "custom-tiny-2" and so on. symlink_status does not follow
    // links, so a dangling link also counts as taken.
    if (find(id) || exists(symlink_status(dir_of(id), error))) continue;
    // Gives false without an error when the folder has appeared since the check above, and the
    // loop then tries the next number.
    if (create_directories(dir_of(id), error)) return id;
    if (error) return fail("cannot create model dir: {}", error.message());
  }
}

Result<CustomModel> CustomModelRegistry::register_custom_model(const FoundModel& found,
                                                               const std::stop_token& stop) {
  // A failed claim returns here, before there is a folder to remove. From the next line on, a
  // failure has to reach remove_tree below, which is why the results are kept in `imported` and
  // not passed to TRY.
  CustomModel model{.id = TRY(claim_id(found.name))};
  model.name = found.name;
  model.kind = custom_model_kind(found.family);
  Result<> imported = copy_model_files(found.files, dir_of(model.id), model, stop);
  if (imported) imported = record(model, stop);
  if (imported) return model;
  (void)remove_tree(dir_of(model.id));
  return fail(imported.error());
}

/// Adds to the file as it is now, since another process may have imported meanwhile.
Result<> CustomModelRegistry::record(const CustomModel& model, const std::stop_token& stop) {
  // Held until the function returns, so reading, adding and writing are one step for others that
  // wait for this lock. The lock file stands beside the folder, not in it.
  const auto turn = wait_for_lock_file(dir_.string() + ".lock", stop);
  if (!turn) return fail("cancelled");
  // When the file gives no list, the one in memory is used, so the new file still has the models
  // known here.
  std::vector<CustomModel> models = read_registry(dir_).value_or(list());
  models.push_back(model);
  const auto saved = write_file_atomically(dir_ / kRegistryFile, Json(models).dump_pretty());
  if (!saved) return fail("could not register the model: {}", saved.error().message());
  // Set only after the save, so a failed one leaves the list in memory as it was.
  models_.set(std::move(models));
  return {};
}

}  // namespace dorsk::models
