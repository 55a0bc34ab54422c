// Outside text through every conversion, escape, comparison and matcher: each stays inside its room,
// terminates where it says it does, and what validates survives the UTF-16 round trip.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/text/driver/str_compare_more.h"
#include "sdk/common/text/driver/str_escape.h"
#include "sdk/common/text/driver/str_transcribe.h"
#include "sdk/common/text/driver/str_utils.h"
#include "sdk/common/text/driver/str_latin1.h"
#include "sdk/common/text/driver/str_match.h"
#include "sdk/common/text/driver/str_utf16.h"
#include "sdk/common/text/driver/str_utf8_step.h"
#include "sdk/common/text/str_case_table.h"

static void check_room(const std::vector<char>& out, size_t used)
{
    for (size_t i = used; i < out.size(); i++) {
        if (out[i] != (char)0xA5) abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    int room = data[0] % 40 + 1;
    std::string text((const char*)data + 1, size - 1);
    const char* t = text.c_str();
    int len = (int)strlen(t);

    std::vector<char> out(room + 8, (char)0xA5);
    int n = str::to_latin1(t, out.data(), room);
    if (n > room - 1 || out[n] != 0) abort();
    check_room(out, room);
    n = str::to_latin1_fold(t, out.data(), room);
    if (n > room - 1 || out[n] != 0) abort();
    n = str::n_latin1_to_utf8(text.data(), (int)text.size(), out.data(), room);
    if (n > room - 1 || out[n] != 0) abort();
    check_room(out, room);
    n = str::copy_valid_utf8(t, out.data(), room);
    if (n > room - 1 || (n && !str::is_utf8(out.data()))) abort();
    // The escapes stay inside their room; a UTF-8 cut is still valid.
    for (int (*escape)(const char*, char*, int) : {str::copy_utf8, str::to_xml, str::to_xml_latin1, str::url_encode_form, str::url_encode}) {
        std::fill(out.begin(), out.end(), (char)0xA5);
        n = escape(t, out.data(), room);
        if (n > room - 1 || out[n] != 0) abort();
        check_room(out, room);
    }
    if (str::is_utf8(t) && str::copy_utf8(t, out.data(), room) && !str::is_utf8(out.data())) abort();
    std::vector<char> own(text.begin(), text.end());
    own.push_back(0);
    if (str::transcribe_to_basic_latin(own.data(), (int)own.size()) > (int)own.size() - 1) abort();
    str::trim(own.data());
    std::string inplace = text;
    str::to_latin1(inplace.data());

    std::vector<u16> units(room + 4, 0xA5A5);
    n = str::to_utf16(t, units.data(), room);
    if (n > room - 1 || units[n] != 0 || units[room] != 0xA5A5) abort();
    n = str::n_utf8_to_ucs2(text.data(), (int)text.size(), units.data(), room);
    if (n > room || units[room] != 0xA5A5) abort();

    // What validates converts to UTF-16 and back unchanged.
    if (str::is_utf8(t)) {
        std::vector<u16> wide(len + 1);
        str::to_utf16(t, wide.data(), len + 1);
        std::vector<char> back(len + 1);
        if (str::from_utf16(wide.data(), back.data(), len + 1) != len || memcmp(back.data(), t, len) != 0) abort();
    }

    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = str::utf8_next(p, end)) {
        const char* next;
        str::utf8_char(p, end, &next);
        if (next <= p || next > end) abort();
        if (str::utf8_prev(str::utf8_next(p, end), text.data()) > p) abort();
    }

    size_t half = text.size() / 2;
    std::string a = text.substr(0, half), b = text.substr(half);
    int ab = str::casecmp_utf8(a.c_str(), b.c_str(), str::case_table);
    int ba = str::casecmp_utf8(b.c_str(), a.c_str(), str::case_table);
    if ((ab > 0) != (ba < 0) && (ab != 0 || ba != 0)) abort();
    if (!str::match_utf8(text.data(), end, text.data(), end) && text.find('*') == std::string::npos &&
        text.find('\\') == std::string::npos)
        abort();
    str::match_utf8(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
    str::match(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
    return 0;
}
