#include "sdk/common/text/driver/str_latin1.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/text/driver/str_fold_table.h"
#include "sdk/common/text/driver/str_utf8_step.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// The caller's address relative to the module it is in, so that traces of different runs match.
unsigned CallerOffset(void* address)
{
    Dl_info info;
    if (dladdr(address, &info) && info.dli_fbase) return (unsigned)((uintptr_t)address - (uintptr_t)info.dli_fbase);
    return (unsigned)(uintptr_t)address;
}

// The shared walk into room bytes: the length written and whether all of it converted.
struct Latin1Result {
    int length;
    bool clean;
};

Latin1Result Convert(const char* in, size_t in_len, char* out, int room)
{
    const byte* s = (const byte*)in;
    size_t i = 0;
    int n = 0;
    while (i < in_len && n < room) {
        if (s[i] < 0x80) {
            out[n++] = (char)s[i++];
            continue;
        }
        u32 cp = 0;
        unsigned skip;
        if (str::utf8_decode(in + i, in + in_len, &cp, &skip) == 2 && cp <= 0xFF) {
            out[n++] = (char)cp;
            i += 2;
            continue;
        }
        // The rest as it is; the reader of the trace sees where it went wrong.
        size_t rest = in_len - i;
        if (rest > (size_t)(room - n)) rest = (size_t)(room - n);
        memmove(out + n, in + i, rest);
        return {n + (int)rest, false};
    }
    return {n, true};
}

// The input need not be terminated, so it is traced by its length.
void Trace(const char* which, void* caller, const char* text, size_t len)
{
    if (theDebug) theDebug->Printf("%s - caller %x - bad encoding %.*s", which, CallerOffset(caller), (int)len, text);
}

}

int str::to_latin1(char* text)
{
    if (!text) return 0;
    size_t len = strlen(text);
    // Output never outgrows input, so converting in place is safe.
    Latin1Result r = Convert(text, len, text, (int)len);
    text[r.length] = 0;
    if (!r.clean) Trace("str::to_latin1(1)", __builtin_return_address(0), text, (size_t)r.length);
    return r.length;
}

int str::to_latin1(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    Latin1Result r = in ? Convert(in, strlen(in), out, size - 1) : Latin1Result{0, true};
    out[r.length] = 0;
    if (!r.clean) Trace("str::to_latin1(3)", __builtin_return_address(0), in, strlen(in));
    return r.length;
}

int str::n_to_latin1(const char* in, int in_len, char* out, int size)
{
    if (!out || size <= 0) return 0;
    Latin1Result r = in && in_len > 0 ? Convert(in, (size_t)in_len, out, size - 1) : Latin1Result{0, true};
    out[r.length] = 0;
    if (!r.clean) Trace("str::n_to_latin1", __builtin_return_address(0), in, (size_t)in_len);
    return r.length;
}

int str::n_to_latin1_n(const char* in, int in_len, char* out, int out_len)
{
    if (!in || !out || in_len <= 0 || out_len <= 0) return 0;
    Latin1Result r = Convert(in, (size_t)in_len, out, out_len);
    if (!r.clean) Trace("str::n_to_latin1_n", __builtin_return_address(0), in, (size_t)in_len);
    return r.length;
}

int str::to_latin1_fold(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    if (in) {
        const byte* s = (const byte*)in;
        const char* end = in + strlen(in);
        size_t i = 0;
        while (s[i] && n < size - 1) {
            if (s[i] < 0x80) {
                out[n++] = (char)s[i++];
                continue;
            }
            // An encoded zero ends the text as the zero would.
            if ((s[i] == 0xC0 && s[i + 1] == 0x80) || (s[i] == 0xE0 && s[i + 1] == 0x80 && s[i + 2] == 0x80)) break;
            u32 cp = 0;
            unsigned skip;
            unsigned len = utf8_decode(in + i, end, &cp, &skip);
            if (len == 2) out[n++] = (char)fold_table[cp];
            else if (len) out[n++] = '-';
            else out[n++] = s[i] <= 0x9F ? ' ' : (char)s[i];
            i += len ? len : 1;
        }
    }
    out[n] = 0;
    return n;
}

// Into room bytes, never half a pair; stops at a zero byte.
static int latin1_walk(const byte* s, size_t len, char* out, int room)
{
    int n = 0;
    for (size_t i = 0; i < len && s[i]; i++) {
        if (s[i] < 0x80) {
            if (n + 1 > room) break;
            out[n++] = (char)s[i];
        }
        else {
            if (n + 2 > room) break;
            out[n++] = (char)(0xC0 | (s[i] >> 6));
            out[n++] = (char)(0x80 | (s[i] & 0x3F));
        }
    }
    return n;
}

int str::latin1_to_utf8(const char* in, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = in ? latin1_walk((const byte*)in, (size_t)-1, out, size - 1) : 0;
    out[n] = 0;
    return n;
}

int str::n_latin1_to_utf8(const char* in, int in_len, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = in && in_len > 0 ? latin1_walk((const byte*)in, (size_t)in_len, out, size - 1) : 0;
    out[n] = 0;
    return n;
}

int str::n_latin1_to_utf8_n(const char* in, int in_len, char* out, int out_len)
{
    if (!in || !out || in_len <= 0 || out_len <= 0) return 0;
    return latin1_walk((const byte*)in, (size_t)in_len, out, out_len);
}

int str::latin1_utf8_len(const char* in, int len)
{
    int n = 0;
    for (int i = 0; in && i < len; i++) n += (byte)in[i] >= 0x80 ? 2 : 1;
    return n;
}
