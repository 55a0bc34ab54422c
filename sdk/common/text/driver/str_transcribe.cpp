#include "sdk/common/text/driver/str_transcribe.h"
#include "sdk/common/text/str_utf.h"

#include <cstring>

namespace {

const char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrssssssssTtTtTtUuUuUuUuUuUuWwYyYZzZzZz";
const char kLatinExtendedB[] =
    "bBBb--OCcDDDd-E-EFfGGH-IKkllMNnOOo--Pp-----tTtTUu-VYyZz-------------JJjLLlNNnAaIiOoUuUuUuUuUueAaAaAaGgGgKkOoOo--jJJjGg--"
    "NnAaAaOoAaAaEeEeIiIiOoOoRrRrUuUuSsTt--HhNdOoZzAaEeOoOoOoOoYylntj--ACcLTsz--BUVEeJjQqRrYy";
// U+0400..U+042F; the lower-case letters U+0430..U+044F give the same texts in lower case.
const char* const kCyrillic[48] = {
    "Je", "Jo", "Dje", "Gje", "Je", "Dze", "I", "Ji", "J", "Lje", "Nje", "Tje", "Kje", "I", "U", "Dsche",
    "A", "B", "W", "G", "D", "E", "Sch", "S", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "Ch", "Z", "Tsch", "Sch", "Schtsch", "", "Y", "", "E", "Ju", "Ja"};
// U+0391..U+03A9 (U+03A2 is unassigned); the lower-case letters U+03B1..U+03C9 alike, with
// the final sigma U+03C2 as s.
const char* const kGreek[25] = {"A", "B", "G", "D", "E", "Z", "E", "Th", "I", "K", "L", "M", "N",
                                "X", "O", "P", "R", "S", "S", "T", "Y", "Ph", "Ch", "Ps", "O"};

// The text of one unit in piece (for one character) or as a constant; lower makes it lower case.
const char* Transcribe(u16 u, char* piece, bool* lower)
{
    *lower = false;
    piece[1] = 0;
    if (u >= 0x01 && u <= 0x7F) {
        piece[0] = (char)u;
        return piece;
    }
    if (u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7) {
        static const char kLatin1[] = "AAAAAAACEEEEIIII-NOOOOO-OUUUUY-saaaaaaaceeeeiiii-nooooo-ouuuuy-y";
        if (u == 0xD0 || u == 0xF0) return u == 0xD0 ? "Dh" : "dh";
        if (u == 0xDE || u == 0xFE) return u == 0xDE ? "Th" : "th";
        piece[0] = kLatin1[u - 0xC0];
        return piece;
    }
    if (u >= 0x80 && u <= 0xFF) return nullptr; // kept as it is
    if (u >= 0x100 && u <= 0x17E) {
        piece[0] = kLatinExtendedA[u - 0x100];
        return piece;
    }
    if (u >= 0x180 && u <= 0x24F) {
        piece[0] = kLatinExtendedB[u - 0x180];
        return piece;
    }
    if ((u >= 0x391 && u <= 0x3A9 && u != 0x3A2) || (u >= 0x3B1 && u <= 0x3C9)) {
        *lower = u >= 0x3B1;
        return kGreek[u - (*lower ? 0x3B1 : 0x391)];
    }
    if (u >= 0x400 && u <= 0x44F) {
        *lower = u >= 0x430;
        return kCyrillic[u - (*lower ? 0x430 - 0x10 : 0x400)];
    }
    return "";
}

}

int str::transcribe_to_basic_latin(char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    u16 units[255];
    unsigned count = utf8_to_ucs2(buffer, units, 255);
    int n = 0;
    for (unsigned i = 0; i < count; i++) {
        char piece[3];
        bool lower;
        const char* text = Transcribe(units[i], piece, &lower);
        if (!text) {
            // Latin-1 signs stay UTF-8, so that the text stays valid.
            piece[0] = (char)(0xC0 | (units[i] >> 6));
            piece[1] = (char)(0x80 | (units[i] & 0x3F));
            piece[2] = 0;
            text = piece;
        }
        int len = (int)strlen(text);
        if (len > size - 1 - n) break;
        for (int k = 0; k < len; k++) {
            char c = text[k];
            buffer[n++] = lower && c >= 'A' && c <= 'Z' ? (char)(c + 0x20) : c;
        }
    }
    buffer[n] = 0;
    return n;
}
