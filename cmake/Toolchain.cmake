set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_CXX_COMPILER_LAUNCHER ccache)

set(TALLOWICK_SANITIZER "" CACHE STRING "address (with undefined behaviour), thread, fuzz, or empty")

# Line tables are enough for stack traces and profiles, and cost little to compile.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -g1)
# g++ 12 reports these falsely on std::string and std::optional once it optimises.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
# mold 1.10 may start the read-only-after-relocation range of a program whose thread-local data is
# all zeroes in the unmapped page before its data, and the loader then refuses to start it. Pages of
# their own for the segments keep that range on a mapped page.
add_link_options(-fuse-ld=mold -Wl,--as-needed -Wl,-z,separate-loadable-segments)
# Exported, a program's own copies of library templates would stand in for those of the libraries
# that it loads, and a sanitized copy then checks objects of a library built without type
# information. GModule's flags ask for every symbol to be exported; nothing of ours is looked up.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map>)

if(TALLOWICK_SANITIZER STREQUAL "address")
  set(sanitize -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
elseif(TALLOWICK_SANITIZER STREQUAL "thread")
  # Boost.Asio uses fences, which the sanitizer warns that it cannot follow.
  set(sanitize -fsanitize=thread -Wno-tsan)
elseif(TALLOWICK_SANITIZER STREQUAL "fuzz")
  set(sanitize -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -Wno-error)
endif()
if(sanitize)
  add_compile_options(-O1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS ${sanitize})
  add_link_options(${sanitize})
else()
  add_compile_options(-O2)
endif()
