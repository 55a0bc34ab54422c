# The library test_paths (test/test_paths.h): the source tree's and the shared data's folders of
# this build, on the command line of its one file only. Tests, the call harness and the benchmarks
# that start peers from the tree link it.
add_library(test_paths STATIC ${HUBLIO_ROOT}/test/test_paths.cpp)
target_include_directories(test_paths PUBLIC ${HUBLIO_ROOT})
target_compile_definitions(test_paths PRIVATE HUBLIO_SOURCE_DIR="${HUBLIO_ROOT}"
  HUBLIO_SHARED_DATA="${HUBLIO_SHARED_DATA}")
hublio_note_target(test_paths library)
