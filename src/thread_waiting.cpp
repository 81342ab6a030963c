// How the thread pools of the libraries that the recognisers run on wait for work. Both pools
// spin by default: a waiting thread keeps its core busy, so that work handed to it a moment
// later starts at once. Beside other busy programs, that core is the one the thread it waits for
// needs, and a decoding that takes seconds on an idle machine takes minutes. So every pool here
// sleeps soon after its work runs out. This file is part of each program rather than of a
// library: both settings must be in place before the libraries start their first thread.

#include <onnxruntime_c_api.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// OpenMP (whisper.cpp and OpenBLAS) reads its settings from the environment once, when the
// runtime is loaded: before `main`, but after the program's pre-initialisers. A waiting thread
// spins for this many rounds (tens of microseconds: a step between two operations of one
// decoding is shorter), then sleeps. The runtime's default is 300000 rounds; without spinning
// at all, a decoding on an idle machine takes 70 % longer. The user's environment does not
// decide this, since a wrong value makes the program deaf beside a busy build.
constexpr const char* kOpenMpSpinRounds = "1000";

void set_openmp_waiting(int /*argc*/, char** /*argv*/, char** /*envp*/) {
  // NOLINTBEGIN(concurrency-mt-unsafe): no other thread exists yet.
  unsetenv("OMP_WAIT_POLICY");
  setenv("GOMP_SPINCOUNT", kOpenMpSpinRounds, 1);
  // NOLINTEND(concurrency-mt-unsafe)
}

[[gnu::section(".preinit_array"),
  gnu::used]] constexpr void (*kSetOpenMpWaiting)(int, char**, char**) = set_openmp_waiting;

// ONNX Runtime takes its waiting policy from each session's options, and the speech toolkit
// builds those options itself. Every user of the runtime reaches it through one table of
// functions, which a newer runtime only lengthens. So, once the runtime is loaded, its entries
// that create a session are pointed at functions that create it from a copy of its options
// telling its threads not to spin.

struct SessionCreators {
  decltype(OrtApi::CreateSession) from_file = nullptr;
  decltype(OrtApi::CreateSessionFromArray) from_memory = nullptr;
  decltype(OrtApi::CreateSessionWithPrepackedWeightsContainer) shared_from_file = nullptr;
  decltype(OrtApi::CreateSessionFromArrayWithPrepackedWeightsContainer) shared_from_memory =
      nullptr;
};

const OrtApi* runtime = nullptr;
SessionCreators runtime_creators;

/// Runs `create` with a copy of `options` whose threads sleep while they wait.
template <class Create>
OrtStatus* with_sleeping_threads(const OrtSessionOptions* options, Create create) {
  OrtSessionOptions* sleeping = nullptr;
  if (OrtStatus* failed = runtime->CloneSessionOptions(options, &sleeping)) return failed;
  OrtStatus* status =
      runtime->AddSessionConfigEntry(sleeping, "session.intra_op.allow_spinning", "0");
  if (!status)
    status = runtime->AddSessionConfigEntry(sleeping, "session.inter_op.allow_spinning", "0");
  if (!status) status = create(sleeping);
  runtime->ReleaseSessionOptions(sleeping);
  return status;
}

OrtStatus* ORT_API_CALL create_session(const OrtEnv* env, const ORTCHAR_T* path,
                                       const OrtSessionOptions* options,
                                       OrtSession** out) noexcept {
  return with_sleeping_threads(options, [&](const OrtSessionOptions* sleeping) {
    return runtime_creators.from_file(env, path, sleeping, out);
  });
}

OrtStatus* ORT_API_CALL create_session_from_array(const OrtEnv* env, const void* data, size_t size,
                                                  const OrtSessionOptions* options,
                                                  OrtSession** out) noexcept {
  return with_sleeping_threads(options, [&](const OrtSessionOptions* sleeping) {
    return runtime_creators.from_memory(env, data, size, sleeping, out);
  });
}

OrtStatus* ORT_API_CALL create_shared_session(const OrtEnv* env, const ORTCHAR_T* path,
                                              const OrtSessionOptions* options,
                                              OrtPrepackedWeightsContainer* weights,
                                              OrtSession** out) noexcept {
  return with_sleeping_threads(options, [&](const OrtSessionOptions* sleeping) {
    return runtime_creators.shared_from_file(env, path, sleeping, weights, out);
  });
}

OrtStatus* ORT_API_CALL create_shared_session_from_array(const OrtEnv* env, const void* data,
                                                         size_t size,
                                                         const OrtSessionOptions* options,
                                                         OrtPrepackedWeightsContainer* weights,
                                                         OrtSession** out) noexcept {
  return with_sleeping_threads(options, [&](const OrtSessionOptions* sleeping) {
    return runtime_creators.shared_from_memory(env, data, size, sleeping, weights, out);
  });
}

/// Writes one entry of the runtime's table, which the loader made read-only.
template <class Entry>
bool replace_entry(const Entry& entry, Entry replacement) {
  const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::size_t into_page = reinterpret_cast<std::uintptr_t>(&entry) & (page_size - 1);
  char* page = const_cast<char*>(reinterpret_cast<const char*>(&entry)) - into_page;
  const std::size_t length = into_page + sizeof entry;
  if (mprotect(page, length, PROT_READ | PROT_WRITE) != 0) return false;
  const_cast<Entry&>(entry) = replacement;
  return mprotect(page, length, PROT_READ) == 0;
}

/// After the libraries' own initialisers, before `main` starts a thread.
[[gnu::constructor]] void make_onnx_sessions_sleep() {
  runtime = OrtGetApiBase()->GetApi(ORT_API_VERSION);
  if (!runtime) return;
  runtime_creators = {runtime->CreateSession, runtime->CreateSessionFromArray,
                      runtime->CreateSessionWithPrepackedWeightsContainer,
                      runtime->CreateSessionFromArrayWithPrepackedWeightsContainer};
  const bool replaced =
      replace_entry(runtime->CreateSession, &create_session) &&
      replace_entry(runtime->CreateSessionFromArray, &create_session_from_array) &&
      replace_entry(runtime->CreateSessionWithPrepackedWeightsContainer, &create_shared_session) &&
      replace_entry(runtime->CreateSessionFromArrayWithPrepackedWeightsContainer,
                    &create_shared_session_from_array);
  if (!replaced) std::fputs("warning: ONNX Runtime's threads will spin while they wait\n", stderr);
}

}  // namespace
