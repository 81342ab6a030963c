# Libraries that several components use. One that a single component wraps is looked up in that
# component's own CMakeLists.txt, with the functions below.

set(TALLOWICK_CACHE "$ENV{HOME}/.cache/tallowick" CACHE PATH "Where scripts/ keeps dependencies")
set(TALLOWICK_NATIVE ${TALLOWICK_CACHE}/native)
if(NOT EXISTS ${TALLOWICK_NATIVE})
  message(FATAL_ERROR "No dependencies in ${TALLOWICK_CACHE}; run scripts/build")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)

# system_library(NAME MODULE...): the pkg-config modules as the target PkgConfig::NAME.
function(system_library name)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endfunction()

# native_library(NAME [INCLUDE folder...] LINK library...): the target native::NAME.
function(native_library name)
  cmake_parse_arguments(arg "" "" "INCLUDE;LINK" ${ARGN})
  add_library(native::${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(native::${name} INTERFACE ${arg_INCLUDE})
  target_link_libraries(native::${name} INTERFACE ${arg_LINK})
endfunction()

set(sherpa ${TALLOWICK_NATIVE}/sherpa-onnx-2.0.4)
native_library(sherpa-onnx INCLUDE ${sherpa}/include LINK ${sherpa}/lib/libsherpa-onnx-c-api.so)
native_library(onnxruntime
  INCLUDE ${TALLOWICK_NATIVE}/onnxruntime-headers-1.21/include/onnxruntime
  LINK ${sherpa}/lib/libonnxruntime.so)
