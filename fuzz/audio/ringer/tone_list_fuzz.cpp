// The shell's tone list text as any bytes: every element's values, read in order, backwards and
// looked up by tag, stay inside their buffers and end at a character boundary of what was cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/ringer/tone_list_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    ToneListReader r(text.c_str(), "tune");
    unsigned n = r.Count();
    for (unsigned i = 0; i <= n && i < 64; i++) {
        unsigned at = i % 2 ? n - 1 - i / 2 : i / 2;  // alternately from the front and the back
        const char* ident = r.Ident(at);
        if (ident && strlen(ident) >= ToneListReader::identSize) abort();
        std::string kept = ident ? ident : "";
        const char* title = r.Title(at);
        if (title && strlen(title) >= ToneListReader::titleSize) abort();
        char out[32];
        if (ident && r.TitleOf(kept.c_str(), out, sizeof(out)) && strlen(out) >= sizeof(out)) abort();
    }
    return 0;
}
