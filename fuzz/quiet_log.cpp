// Linked into every fuzz program. The parsers log each input they refuse; at the fuzzer's pace
// that is megabytes of lines in the test log that tell nothing a crash report would not.
#include "sdk/common/log/debug.h"

namespace {
const bool quiet = (Debug::Instance()->SetLogging(false), true);
}
