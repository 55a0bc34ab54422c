#include "test/test_paths.h"

// Both come from this file's command line alone (cmake/TestPaths.cmake).
const char* HublioSourceDir() { return HUBLIO_SOURCE_DIR; }
const char* HublioSharedData() { return HUBLIO_SHARED_DATA; }
