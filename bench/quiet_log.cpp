// Linked into every benchmark program: a log line per call or packet would be timed with what is
// measured, and would measure the terminal.
#include "sdk/common/log/debug.h"

namespace {
const bool quiet = (Debug::Instance()->SetLogging(false), true);
}
