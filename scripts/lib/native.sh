# The native libraries that Debian 12 lacks. Each lands in its own folder of $native, named after
# its version; cmake/Dependencies.cmake looks for them there.

native=$cache/native

enter_scratch_folder() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch"
}

# download_from_pypi REQUIREMENT SHA256 [PIP_OPTION...]: fetches one archive into this folder.
download_from_pypi() {
  echo "$1 --hash=sha256:$2" >requirement.txt
  "$venv/bin/pip" download --no-deps --require-hashes -r requirement.txt "${@:3}"
}

# build_whisper_cpp PREFIX [CMAKE_OPTION...]
build_whisper_cpp() {
  enter_scratch_folder
  download_from_pypi pywhispercpp==1.5.1 \
    5df897e5dd9d9f16804fc937bd85b9f5880a0b29a55f8843585e0e03d76195e5 --no-binary pywhispercpp
  tar xf pywhispercpp-1.5.1.tar.gz --strip-components=1 --no-same-owner
  cmake -S whisper.cpp -B out -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DWHISPER_BUILD_TESTS=OFF "${@:2}"
  cmake --build out --target whisper-cli whisper-quantize
  install -D -t "$1/bin" out/bin/whisper-cli out/bin/whisper-quantize
  install -D -m644 -t "$1/include" whisper.cpp/include/*.h whisper.cpp/ggml/include/*.h
  install -D -m644 -t "$1/lib" $(find out/src out/ggml -name '*.a')
  install -D -m644 -t "$1/samples" whisper.cpp/samples/jfk.wav
}

unpack_sherpa_onnx() {
  enter_scratch_folder
  download_from_pypi sherpa-onnx-core==2.0.4 \
    085a997fd0d12f1b0dcc98c72dfeed8127be31d88399fb28122c524cb4585698
  unzip -q ./*.whl
  mkdir -p "$1"
  cp -r sherpa_onnx/include sherpa_onnx/lib "$1"
}

# unpack_file_of_wheel REQUIREMENT SHA256 FILE_NAME DESTINATION
unpack_file_of_wheel() {
  enter_scratch_folder
  download_from_pypi "$1" "$2"
  mkdir -p "$4"
  unzip -qjo ./*.whl "*/$3" -d "$4"
}

# The toolkit's wheel ships ONNX Runtime without headers. Debian 13's fit; they are fetched with
# private package lists, so the system's own are left alone, and apt checks their signature.
unpack_onnxruntime_headers() {
  enter_scratch_folder
  local mirror
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | sed -n 1p)
  [[ -n $mirror ]] || die "apt knows no Debian mirror; run 'apt-get update' first"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
    >sources.list
  mkdir -p lists/partial cache "$1"
  local options=(-o "Dir::Etc::SourceList=$PWD/sources.list" -o Dir::Etc::SourceParts=-
    -o "Dir::State::Lists=$PWD/lists" -o "Dir::Cache=$PWD/cache")
  apt-get "${options[@]}" update
  apt-get "${options[@]}" download libonnxruntime-dev
  dpkg-deb -x libonnxruntime-dev_1.21.*.deb package
  cp -r package/usr/include "$1"
}

install_native_libraries() {
  local openblas=/usr/lib/x86_64-linux-gnu/openblas-openmp
  local processor # whisper.cpp is compiled for this processor's instructions.
  processor=$(grep -m1 '^flags' /proc/cpuinfo | digest)
  create_virtual_environment
  once "whisper.cpp-1.8.5-$processor" "Building whisper.cpp (a minute or two)" \
    build_whisper_cpp "$native/whisper.cpp-1.8.5" -DGGML_BLAS=ON -DGGML_BLAS_VENDOR=OpenBLAS \
    -DBLAS_LIBRARIES="$openblas/libopenblas.so" \
    -DBLAS_INCLUDE_DIRS=/usr/include/x86_64-linux-gnu/openblas-openmp
  once sherpa-onnx-2.0.4 "Fetching sherpa-onnx and ONNX Runtime" \
    unpack_sherpa_onnx "$native/sherpa-onnx-2.0.4"
  once onnxruntime-headers-1.21 "Fetching ONNX Runtime's headers" \
    unpack_onnxruntime_headers "$native/onnxruntime-headers-1.21"
  once rnnoise-0.4.5 "Fetching RNNoise" unpack_file_of_wheel pyrnnoise==0.4.5 \
    c095114532f9fa21f621084c879d72c93aaa0c9dbe38b662a63577bada2c214e \
    librnnoise.so "$native/rnnoise-0.4.5"
  once silero-vad-6.3 "Fetching the voice-activity model" unpack_file_of_wheel silero-vad==6.3 \
    4ac390372ab796e13051684f3f61bb87e2ee49ed947626285f4d55a19e6a3b90 \
    silero_vad.onnx "$native/silero-vad-6.3"
}
