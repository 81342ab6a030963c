#include <unistd.h>

#include "dorsk/base/scope.h"
#include "fuzzing.h"
#include "zip_archive.h"

using namespace dorsk;
using fuzzing::require;

/// Whatever an archive holds, its entries land inside the target folder, as plain files and
/// folders, or not at all.
FUZZ(bytes) {
  const fuzzing::MemoryFile archive(bytes);
  const Path root = fmt::format("/dev/shm/fuzz-core-ml-{}", ::getpid());
  const Path target = root / "model";
  const ScopeExit clean_up([&] { (void)remove_tree(root); });
  require(create_folder(target).has_value());

  (void)models::extract_zip(archive.path(), target, {});

  require(list_folder(root).value() == std::vector{target});
  for (const auto& entry : std::filesystem::recursive_directory_iterator(target)) {
    require(entry.is_regular_file() || (entry.is_directory() && !entry.is_symlink()));
  }
}
