enable_testing()
include(GoogleTest)

# add_component([PUBLIC target...] [PRIVATE target...] [TEST target...])
#
# Makes a static library of the current folder: libs/dorsk-NAME becomes dorsk-NAME and src/NAME
# becomes tallowick-NAME. The files of its tests/ folder become the program TARGET-tests, which
# also links what TEST names. Sets `component` to the library's target.
function(add_component)
  cmake_parse_arguments(arg "" "" "PUBLIC;PRIVATE;TEST" ${ARGN})
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "^tests/")
  list(FILTER tests INCLUDE REGEX "^tests/")

  if(target MATCHES "^dorsk-")
    set(public_headers ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set(private_headers ${CMAKE_CURRENT_SOURCE_DIR}/src)
  else()
    set(target tallowick-${target})
    set(public_headers ${PROJECT_SOURCE_DIR}/src)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${public_headers} PRIVATE ${private_headers})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY TALLOWICK_COMPONENTS ${target})
  set(component ${target} PARENT_SCOPE)

  if(tests)
    add_executable(${target}-tests ${tests})
    # Optimising GoogleTest's macros would triple the time to compile them.
    target_compile_options(${target}-tests PRIVATE -O0)
    target_include_directories(${target}-tests PRIVATE ${private_headers})
    target_link_libraries(${target}-tests PRIVATE ${target} dorsk-testing GTest::gmock_main ${arg_TEST})
    set_target_properties(${target}-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    gtest_discover_tests(${target}-tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS ${target})
  endif()
endfunction()
