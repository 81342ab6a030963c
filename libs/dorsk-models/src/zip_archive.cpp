#include "zip_archive.h"

#include <zip.h>

#include "dorsk/base/scope.h"

namespace dorsk::models {
namespace {

using Archive = CHandle<zip_t, zip_discard>;
using Entry = CHandle<zip_file_t, zip_fclose>;

CoreResult<Archive> open_archive(const Path& path) {
  TRY(File::open(path, File::Mode::Read));
  int code = 0;
  if (Archive archive{zip_open(path.c_str(), ZIP_RDONLY, &code)}) return archive;
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const ScopeExit release([&] { zip_error_fini(&error); });
  return model_failure("open Core ML archive: {}", zip_error_strerror(&error));
}

Failure<CoreError> unreadable_entry(const char* reason) {
  return model_failure("read Core ML archive entry: {}", reason);
}

CoreResult<> extract_file(zip_t* archive, zip_uint64_t index, const Path& path,
                          const std::stop_token& stop) {
  const Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return unreadable_entry(zip_strerror(archive));
  TRY(create_folder(path.parent_path()));
  const File file = TRY(File::open(path, File::Mode::Truncate));
  std::vector<char> block(kFileBlockSize);
  while (const zip_int64_t size = zip_fread(entry.get(), block.data(), block.size())) {
    if (size < 0) return unreadable_entry(zip_file_strerror(entry.get()));
    if (stop.stop_requested()) return fail(std::make_error_code(std::errc::operation_canceled));
    TRY(file.write_all({block.data(), static_cast<std::size_t>(size)}));
  }
  TRY(file.sync());
  return {};
}

}  // namespace

CoreResult<> extract_zip(const Path& archive, const Path& target_dir, const std::stop_token& stop) {
  const Archive zip = TRY(open_archive(archive));
  for (zip_int64_t index = 0; index < zip_get_num_entries(zip.get(), 0); ++index) {
    const char* name = zip_get_name(zip.get(), index, 0);
    if (!name) return unreadable_entry(zip_strerror(zip.get()));
    const Path relative = Path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") continue;
    if (const std::string_view text = name; text.ends_with('/') || text.ends_with('\\')) {
      TRY(create_folder(target_dir / relative));
    } else {
      TRY(extract_file(zip.get(), index, target_dir / relative, stop));
    }
  }
  return {};
}

}  // namespace dorsk::models
