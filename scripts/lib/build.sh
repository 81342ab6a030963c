# Configuring and building the project.

build=$root/build
sanitizer=

# With paths made relative, a clone in another folder gets cache hits.
export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=10G

# use_sanitizer address|thread: builds go to a folder of their own from here on.
use_sanitizer() {
  [[ $1 == address || $1 == thread ]] || die "unknown sanitizer '$1': use address or thread"
  sanitizer=$1
  build=$root/build-$1
  # The caller's own options come last, so that they can add to these or override them.
  export UBSAN_OPTIONS=print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}
  export TSAN_OPTIONS=suppressions=$root/tests/sanitizers/threads.supp:ignore_noninstrumented_modules=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}
}

# build_targets [TARGET...]: sets the machine up if need be, then builds (default: everything).
build_targets() {
  install_debian_packages build
  install_native_libraries
  if [[ ! -e $build/build.ninja ]]; then
    say "Configuring ${build#"$root/"}"
    cmake -S "$root" -B "$build" -G Ninja -DTALLOWICK_CACHE="$cache" \
      -DTALLOWICK_SANITIZER="$sanitizer" >/dev/null
  fi
  say "Building ${*:-everything}"
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -- "$@" >&2
}

# Fetches and derives the models and recordings that tests use.
prepare_test_assets() {
  install_debian_packages test
  install_native_libraries
  install_python_packages convert
  install_python_packages test
  PYTHONPATH=$root/scripts "$venv/bin/python" -m assets
}
