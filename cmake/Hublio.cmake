# Build helpers shared by every folder.

set(HUBLIO_ROOT ${CMAKE_SOURCE_DIR})
get_filename_component(hublio_default_data "${CMAKE_SOURCE_DIR}/../shared/data" ABSOLUTE)
set(HUBLIO_SHARED_DATA "${hublio_default_data}" CACHE PATH "Read-only test data from outside the repository")
if(DEFINED ENV{HUBLIO_SHARED_DATA})
  set(HUBLIO_SHARED_DATA "$ENV{HUBLIO_SHARED_DATA}" CACHE PATH "Read-only test data from outside the repository" FORCE)
endif()
if(HUBLIO_TESTS AND NOT IS_DIRECTORY "${HUBLIO_SHARED_DATA}")
  message(FATAL_ERROR "The tests read their reference data (codec vectors, tables) from "
    "${HUBLIO_SHARED_DATA}, which is not a folder. Put the shared data there (beside the "
    "repository, as shared/data), point -DHUBLIO_SHARED_DATA=<folder> (or the environment "
    "variable of that name) at it, or configure with -DHUBLIO_TESTS=OFF.")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 sees overlapping copies inside std::string's operator+ once it is inlined; they cannot happen.
  add_compile_options(-Wno-restrict)
endif()

# lld links the large sanitizer and test programs several times faster than the default linker.
find_program(HUBLIO_LLD ld.lld)
if(HUBLIO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(HUBLIO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(HUBLIO_TSAN "Build with ThreadSanitizer (not together with HUBLIO_SANITIZE)" OFF)
if(HUBLIO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(HUBLIO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HUBLIO_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage instrumentation everywhere; only the fuzz programs link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every library and program the helpers below make, for the include check.
function(hublio_note_target name kind)
  set_property(GLOBAL APPEND PROPERTY HUBLIO_TARGETS "${kind}:${name}")
endfunction()

# Writes <build>/target_graph.txt for scripts/check_includes.py: per target one line of kind,
# name, folder, sources and the targets it links directly (as CMake resolved them, so that a
# target_link_libraries after the helper counts too), separated by tabs, lists by '|'.
function(hublio_write_target_graph)
  get_property(entries GLOBAL PROPERTY HUBLIO_TARGETS)
  set(lines "")
  foreach(entry ${entries})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 kind)
    list(GET parts 1 name)
    get_target_property(dir ${name} SOURCE_DIR)
    set(links "$<JOIN:$<TARGET_PROPERTY:${name},LINK_LIBRARIES>,|>|$<JOIN:$<TARGET_PROPERTY:${name},INTERFACE_LINK_LIBRARIES>,|>")
    string(APPEND lines "${kind}\t${name}\t${dir}\t$<JOIN:$<TARGET_PROPERTY:${name},SOURCES>,|>\t${links}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/target_graph.txt CONTENT "${lines}")
endfunction()

# Adds every folder of the list that has a CMakeLists.txt, then the platform stand-ins below platform/.
function(hublio_add_folders)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# hublio_library(<name> [DEPS <targets>...] [SYSTEM <libs>...])
# One static library from the .cpp/.c files directly in the calling folder.
function(hublio_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${HUBLIO_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${HUBLIO_ROOT})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
  endif()
  hublio_note_target(${name} library)
endfunction()

# GoogleTest's header, precompiled once per build for every test program: parsing it is most of
# what a small test's file costs to compile (a third with GCC). The test programs reuse it, so its
# target has their flags (-O0, no coverage counters, -fPIE as an executable's code). The header is
# compiled without the cache: it names the folder it was made in, so one from another clone would
# point at files that may be gone. The files using it are cached by a checksum beside it (the
# launcher's CCACHE_PCH_EXTSUM) instead of its bytes, which differ per folder. GCC leaves the
# headers it holds out of a user's dependencies, so the checksum names GoogleTest's headers by
# their content, and a change to them configures again.
option(HUBLIO_TEST_PCH "Share one precompiled GoogleTest header among the test programs" ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # A plain -include, whose <header>.pch the driver finds beside it: the cache hashes its folder
  # relative to the root, which it does not do in -Xclang arguments.
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()
function(hublio_test_pch)
  if(TARGET hublio_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/hublio_test_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Holds the test programs' precompiled header.\n")
  add_library(hublio_test_pch OBJECT ${src})
  set_target_properties(hublio_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF
    C_COMPILER_LAUNCHER "" CXX_COMPILER_LAUNCHER "")
  target_link_libraries(hublio_test_pch PRIVATE GTest::gtest)
  set(flags -fPIE -O0)
  target_compile_options(hublio_test_pch PRIVATE ${flags})
  if(HUBLIO_FUZZ)
    target_compile_options(hublio_test_pch PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  set(suffix gch)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(suffix pch)
    target_compile_options(hublio_test_pch PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  target_precompile_headers(hublio_test_pch PRIVATE <gtest/gtest.h>)
  get_target_property(gtest_dirs GTest::gtest INTERFACE_INCLUDE_DIRECTORIES)
  set(gtest_headers "")
  foreach(dir ${gtest_dirs})
    file(GLOB_RECURSE found ${dir}/gtest/*.h)
    list(APPEND gtest_headers ${found})
  endforeach()
  list(SORT gtest_headers)
  set(digests "")
  foreach(header ${gtest_headers})
    file(SHA256 ${header} digest)
    string(APPEND digests "${digest}")
  endforeach()
  string(SHA256 gtest_digest "${digests}")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${gtest_headers})
  # What the header's content depends on beyond the flags and headers of each file using it.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/hublio_test_pch.dir/cmake_pch.hxx.${suffix}.sum
    CONTENT "<gtest/gtest.h> ${gtest_digest} ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION} ${flags}\n")
endfunction()

# Sets <out> when one of the targets, or a target they link, compiles its users with -pthread
# (libnice's flags do): the shared header was made without it, and clang refuses the mismatch.
function(hublio_needs_pthread_flag out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
    if(options AND "-pthread" IN_LIST options)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# hublio_tests([LABEL unit|interop] [TIMEOUT s] LIBS <targets>...)
# One GoogleTest program per *_test.cpp in the calling folder, each one ctest test.
function(hublio_tests)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  find_package(GTest REQUIRED)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  hublio_needs_pthread_flag(pthread_flag ${ARG_LIBS})
  file(RELATIVE_PATH rel ${HUBLIO_ROOT}/test ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe test_${prefix}_${base})
    add_executable(${exe} ${src})
    # No folder on the command line (test_paths has them), so that the compiler cache serves
    # a clone of the tree in another folder.
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} test_paths GTest::gtest GTest::gmock GTest::gtest_main pthread)
    # The test's own file holds expectations, not measured code: compiled without optimisation
    # and without the fuzzers' coverage counters it builds in a fraction of the time.
    target_compile_options(${exe} PRIVATE -O0)
    if(HUBLIO_FUZZ)
      target_compile_options(${exe} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    if(HUBLIO_TEST_PCH AND NOT pthread_flag)
      hublio_test_pch()
      target_precompile_headers(${exe} REUSE_FROM hublio_test_pch)
    endif()
    add_test(NAME ${rel}/${base} COMMAND ${exe})
    hublio_note_target(${exe} program)
    # Programs with real peers take seconds to minutes, unit tests a fraction of a second: a
    # build folder without timings of its own starts the long ones first (ctest's cost data
    # replaces these once it has run them).
    if(ARG_LABEL STREQUAL "unit")
      set(cost 1)
    else()
      set(cost 30)
    endif()
    set_tests_properties(${rel}/${base} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} COST ${cost})
  endforeach()
endfunction()

# hublio_fuzzers(LIBS <targets>... [SECONDS n])
# One fuzz target per *_fuzz.cpp in the calling folder, named by the file (json_fuzz.cpp: json).
# With HUBLIO_FUZZ: a libFuzzer program that ctest (label fuzz) runs for a few seconds from its
# checked-in corpus fuzz/corpus/<name>. Without it: a replay program over the corpus files.
# Each links fuzz_quiet_log, which turns the logger off.
function(hublio_fuzzers)
  cmake_parse_arguments(ARG "" "SECONDS" "LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${base})
    set(exe fuzz_${name})
    set(corpus ${HUBLIO_ROOT}/fuzz/corpus/${name})
    if(HUBLIO_FUZZ)
      add_executable(${exe} ${src})
      target_link_libraries(${exe} PRIVATE ${ARG_LIBS} fuzz_quiet_log)
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
      if(HUBLIO_TESTS)
        # Fuzz into a scratch corpus seeded from the checked-in one, so the tree stays untouched.
        add_test(NAME fuzz/${name}
          COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${exe}> -DCORPUS=${corpus}
                  -DWORK=${CMAKE_BINARY_DIR}/fuzz-work/${name} -DSECONDS=${ARG_SECONDS}
                  -P ${HUBLIO_ROOT}/cmake/RunFuzzer.cmake)
      endif()
    else()
      add_executable(${exe} ${src} ${HUBLIO_ROOT}/fuzz/replay_main.cpp)
      target_link_libraries(${exe} PRIVATE ${ARG_LIBS} fuzz_quiet_log)
      if(HUBLIO_TESTS)
        add_test(NAME fuzz/${name} COMMAND ${exe} ${corpus})
      endif()
    endif()
    hublio_note_target(${exe} program)
    if(HUBLIO_TESTS)
      set_tests_properties(fuzz/${name} PROPERTIES LABELS fuzz TIMEOUT 300 COST ${ARG_SECONDS})
    endif()
  endforeach()
endfunction()

# hublio_benches(LIBS <targets>...)
# One Google Benchmark program per *_bench.cpp in the calling folder. Files named
# <name>_bench_<side>.cpp hold the measured code of one side each; they form a static library
# of their own, so that both sides are compiled apart from the timing loops and with the flags
# of the project's libraries. Each links bench_quiet_log, which turns the logger off.
function(hublio_benches)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    add_executable(bench_${base} ${src})
    file(GLOB sides CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${base}_*.cpp)
    if(sides)
      add_library(bench_${base}_sides STATIC ${sides})
      target_link_libraries(bench_${base}_sides PUBLIC ${ARG_LIBS})
      target_link_libraries(bench_${base} PRIVATE bench_${base}_sides)
      hublio_note_target(bench_${base}_sides program)
    endif()
    target_link_libraries(bench_${base} PRIVATE ${ARG_LIBS} bench_quiet_log benchmark::benchmark
      benchmark::benchmark_main)
    hublio_note_target(bench_${base} program)
  endforeach()
endfunction()

# Adds every CMakeLists.txt found below the calling folder (tests, fuzz and bench areas).
function(hublio_add_all_below)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
