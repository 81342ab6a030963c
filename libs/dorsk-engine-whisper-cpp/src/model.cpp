#include "model.h"

#include <cstring>
#include <fstream>
#include <mutex>

#include "dorsk/base/panic.h"
#include "dorsk/base/text.h"
#include "model_layout.h"

namespace dorsk::whisper_cpp {
namespace {

/// The library's own file reader ignores short reads, so it would load a model that is cut off
/// and then recognise nonsense. This one notices.
class ModelReader {
 public:
  explicit ModelReader(const Path& path) : file_(path, std::ios::binary) {}

  whisper_model_loader loader() {
    return {
        .context = this,
        .read =
            [](void* self, void* out, std::size_t size) {
              return static_cast<ModelReader*>(self)->read(static_cast<char*>(out), size);
            },
        .eof = [](void* self) { return !static_cast<ModelReader*>(self)->file_; },
        .close = [](void*) {},
    };
  }

  /// The library finds the end by trying to read the three numbers that start one more tensor.
  bool ended_after_a_tensor() const { return missing_ == 3 * sizeof(std::int32_t); }

 private:
  std::size_t read(char* out, std::size_t size) {
    const auto count =
        static_cast<std::size_t>(file_.read(out, static_cast<std::streamsize>(size)).gcount());
    if (count < size) std::memset(out + count, 0, size - count);
    missing_ += size - count;
    return count;
  }

  std::ifstream file_;
  std::size_t missing_ = 0;
};

}  // namespace

CoreResult<Context> load_model(const Path& path) {
  static std::once_flag silenced;
  std::call_once(silenced,
                 [] { whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr); });
  if (contains(path.native(), '\0')) return engine_failure("model path has an interior NUL");

  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = true;
  params.flash_attn = true;
  TRY(check_model_layout(path));
  ModelReader reader(path);
  whisper_model_loader loader = reader.loader();
  Context context;
  (void)catch_panic([&] { context.reset(whisper_init_with_params_no_state(&loader, params)); });
  if (!context || !reader.ended_after_a_tensor()) {
    return engine_failure("whisper.cpp: failed to load model {}", path.string());
  }
  return context;
}

}  // namespace dorsk::whisper_cpp
