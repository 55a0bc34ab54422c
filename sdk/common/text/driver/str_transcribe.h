#pragma once
// International text rewritten with basic Latin letters, in its own buffer.
#include "sdk/common/base/types.h"

namespace str {

// Decodes at most 255 characters of the UTF-8 text and writes each back transcribed: Latin
// letters without their marks, Greek and Cyrillic letters spelled out, other Latin-1
// characters unchanged, anything else left out. A transcription longer than size - 1 bytes
// is cut before the first piece that does not fit. Terminated; returns the length.
int transcribe_to_basic_latin(char* buffer, int size);

}
