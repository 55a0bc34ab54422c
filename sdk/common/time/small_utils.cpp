#include "sdk/common/time/small_utils.h"
#include "sdk/common/text/str_format.h"

#include <cstring>

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 0x20) : c;
}

// Entry i: log2(1 + i / 256) in 0.16 fixed point, rounded.
const u16 kLog2Table[256] = {
    0, 369, 736, 1102, 1466, 1829, 2190, 2551, 2909, 3267, 3623, 3978, 4331, 4683, 5034, 5384,
    5732, 6079, 6425, 6769, 7112, 7454, 7795, 8134, 8473, 8810, 9146, 9480, 9814, 10146, 10477, 10807,
    11136, 11464, 11791, 12116, 12440, 12764, 13086, 13407, 13727, 14046, 14363, 14680, 14996, 15310, 15624, 15937,
    16248, 16559, 16868, 17177, 17484, 17791, 18096, 18401, 18704, 19007, 19308, 19609, 19909, 20207, 20505, 20802,
    21098, 21393, 21687, 21980, 22272, 22564, 22854, 23144, 23433, 23720, 24007, 24293, 24579, 24863, 25146, 25429,
    25711, 25992, 26272, 26551, 26830, 27108, 27384, 27660, 27936, 28210, 28484, 28757, 29029, 29300, 29571, 29840,
    30109, 30378, 30645, 30912, 31178, 31443, 31707, 31971, 32234, 32496, 32758, 33019, 33279, 33538, 33797, 34055,
    34312, 34569, 34825, 35080, 35334, 35588, 35841, 36094, 36346, 36597, 36847, 37097, 37346, 37595, 37842, 38090,
    38336, 38582, 38827, 39072, 39316, 39559, 39802, 40044, 40286, 40527, 40767, 41006, 41246, 41484, 41722, 41959,
    42196, 42432, 42667, 42902, 43137, 43370, 43603, 43836, 44068, 44300, 44530, 44761, 44990, 45220, 45448, 45676,
    45904, 46131, 46357, 46583, 46809, 47034, 47258, 47482, 47705, 47928, 48150, 48372, 48593, 48813, 49034, 49253,
    49472, 49691, 49909, 50127, 50344, 50560, 50776, 50992, 51207, 51422, 51636, 51850, 52063, 52276, 52488, 52700,
    52911, 53122, 53332, 53542, 53751, 53960, 54169, 54377, 54584, 54791, 54998, 55204, 55410, 55615, 55820, 56025,
    56229, 56432, 56635, 56838, 57040, 57242, 57443, 57644, 57845, 58045, 58245, 58444, 58643, 58841, 59039, 59237,
    59434, 59631, 59827, 60023, 60219, 60414, 60609, 60803, 60997, 61190, 61384, 61576, 61769, 61961, 62152, 62343,
    62534, 62725, 62915, 63104, 63294, 63483, 63671, 63859, 64047, 64234, 64421, 64608, 64794, 64980, 65166, 65351,
};

}

int str_vsprintf(char* out, const char* format, va_list args)
{
    if (!out || !format) return 0;
    return str_vformat(out, 32767, format, args);
}

bool str_prefix_lower(const char* prefix, const char* text, const char** rest)
{
    if (!prefix || !text) return false;
    for (; *prefix; prefix++, text++) {
        char c = *text >= 'A' && *text <= 'Z' ? (char)(*text + 0x20) : *text;
        if (c != *prefix) return false;
    }
    if (rest) {
        *rest = text;
        return true;
    }
    return *text == 0;
}

int str_casecmp_upper(const char* a, const char* b)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    for (;; pa++, pb++) {
        int d = (byte)Upper(*pa) - (byte)Upper(*pb);
        if (d || !*pa) return d;
    }
}

// Exactly the bytes asked for: rounding up to whole words would write past a buffer of an odd size.
void copy_words(void* dst, const void* src, unsigned bytes)
{
    if (dst && src && bytes) memmove(dst, src, bytes);
}

void zero_words(void* buffer, unsigned bytes)
{
    if (buffer && bytes) memset(buffer, 0, bytes);
}

u32 log2_fixed(u32 x)
{
    if (!x) return 0;
    int shifts = __builtin_clz(x);
    x <<= shifts;
    u32 index = (x >> 23) & 0xFF;
    u32 rest = x & 0x7FFFFF;
    u32 next = index == 255 ? 65536 : kLog2Table[index + 1];
    u32 diff = next - kLog2Table[index];
    u32 fraction = ((u32)kLog2Table[index] << 8) + (u32)(((u64)rest * diff) >> 15);
    return ((u32)(31 - shifts) << 24) + fraction;
}

u32 log10_fixed(u32 x)
{
    return (u32)(((u64)log2_fixed(x) * 646456993u) >> 31);
}

const SharedTagRecord* shared_tag_record(const void* object)
{
    // One record per thread, so that two threads never see each other's half-written record.
    static thread_local SharedTagRecord record;
    record.tag = 0x3333;
    record.value = 0;
    if (object) memcpy(&record.value, object, sizeof(record.value));
    return &record;
}

void pstr32_clear(byte* buffer)
{
    if (buffer) memset(buffer, 0, 32);
}

void pstr32_copy(byte* dst, const byte* src)
{
    if (!dst) return;
    memset(dst, 0, 32);
    if (!src) return;
    // The length byte says at most what was copied, so readers stay inside the 32 bytes.
    byte len = src[0] > 31 ? 31 : src[0];
    dst[0] = len;
    memcpy(dst + 1, src + 1, len);
}
