#pragma once
// Where this build's source tree and the shared test data are (absolute paths). They are compiled
// into one small library rather than onto every test's command line, so that the tests' objects
// do not depend on the folder the tree is in and the compiler cache serves a clone elsewhere.

const char* HublioSourceDir();
const char* HublioSharedData();
