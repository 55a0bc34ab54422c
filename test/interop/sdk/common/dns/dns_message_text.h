#pragma once
// The answer records of a DNS message as the lines `dig +noall +answer` prints (fields joined
// by single spaces): the tests' way to compare a raw answer with the reference tool's. Reads
// untrusted input: every length is checked, compression pointers may only point backwards.
#include <arpa/inet.h>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

namespace dns_text {

struct Reader {
    const byte* msg;
    int len;
};

inline bool U16(const Reader& r, int pos, int* v)
{
    if (pos < 0 || pos + 2 > r.len) return false;
    *v = (r.msg[pos] << 8) | r.msg[pos + 1];
    return true;
}

inline bool U32(const Reader& r, int pos, unsigned* v)
{
    if (pos < 0 || pos + 4 > r.len) return false;
    *v = ((unsigned)r.msg[pos] << 24) | ((unsigned)r.msg[pos + 1] << 16) | ((unsigned)r.msg[pos + 2] << 8) | r.msg[pos + 3];
    return true;
}

// One label byte as dig writes it.
inline void LabelChar(std::string* out, byte c)
{
    static const char special[] = ".;\\()@$\"";
    if (c <= 0x20 || c >= 0x7f) {
        char b[8];
        snprintf(b, sizeof(b), "\\%03u", c);
        *out += b;
        return;
    }
    for (const char* s = special; *s; s++)
        if (c == (byte)*s) *out += '\\';
    *out += (char)c;
}

// A (possibly compressed) name at *pos; *pos moves past its place in the message.
inline bool Name(const Reader& r, int* pos, std::string* out)
{
    int p = *pos;
    int end = -1;
    int total = 0;
    out->clear();
    while (true) {
        if (p >= r.len) return false;
        byte l = r.msg[p];
        if ((l & 0xc0) == 0xc0) {
            if (p + 2 > r.len) return false;
            int target = ((l & 0x3f) << 8) | r.msg[p + 1];
            if (end < 0) end = p + 2;
            if (target >= p) return false;  // only backwards: no loops
            p = target;
            continue;
        }
        if (l & 0xc0) return false;
        if (l == 0) {
            if (end < 0) end = p + 1;
            break;
        }
        if (p + 1 + l > r.len) return false;
        total += l + 1;
        if (total > 255) return false;
        for (int i = 0; i < l; i++) LabelChar(out, r.msg[p + 1 + i]);
        *out += '.';
        p += 1 + l;
    }
    if (out->empty()) *out = ".";
    *pos = end;
    return true;
}

// A character-string at *pos, quoted.
inline bool CharString(const Reader& r, int* pos, int limit, std::string* out)
{
    if (*pos >= limit) return false;
    int l = r.msg[*pos];
    if (*pos + 1 + l > limit) return false;
    *out += '"';
    for (int i = 0; i < l; i++) {
        byte c = r.msg[*pos + 1 + i];
        if (c < 0x20 || c >= 0x7f) {
            char b[8];
            snprintf(b, sizeof(b), "\\%03u", c);
            *out += b;
        }
        else {
            if (c == '"' || c == '\\') *out += '\\';
            *out += (char)c;
        }
    }
    *out += '"';
    *pos += 1 + l;
    return true;
}

inline std::string TypeName(int type)
{
    switch (type) {
    case 1: return "A";
    case 2: return "NS";
    case 5: return "CNAME";
    case 12: return "PTR";
    case 28: return "AAAA";
    case 33: return "SRV";
    case 35: return "NAPTR";
    default: return "TYPE" + std::to_string(type);
    }
}

inline bool Rdata(const Reader& r, int type, int pos, int rdlen, std::string* out)
{
    int end = pos + rdlen;
    char buf[64];
    std::string name;
    switch (type) {
    case 1:
        if (rdlen != 4) return false;
        inet_ntop(AF_INET, r.msg + pos, buf, sizeof(buf));
        *out += buf;
        return true;
    case 28:
        if (rdlen != 16) return false;
        inet_ntop(AF_INET6, r.msg + pos, buf, sizeof(buf));
        *out += buf;
        return true;
    case 2:
    case 5:
    case 12:
        if (!Name(r, &pos, &name) || pos != end) return false;
        *out += name;
        return true;
    case 33: {
        int prio, weight, port;
        if (rdlen < 7 || !U16(r, pos, &prio) || !U16(r, pos + 2, &weight) || !U16(r, pos + 4, &port)) return false;
        pos += 6;
        if (!Name(r, &pos, &name) || pos != end) return false;
        *out += std::to_string(prio) + " " + std::to_string(weight) + " " + std::to_string(port) + " " + name;
        return true;
    }
    case 35: {
        int order, pref;
        if (rdlen < 4 || !U16(r, pos, &order) || !U16(r, pos + 2, &pref)) return false;
        pos += 4;
        *out += std::to_string(order) + " " + std::to_string(pref);
        for (int i = 0; i < 3; i++) {
            *out += " ";
            if (!CharString(r, &pos, end, out)) return false;
        }
        if (!Name(r, &pos, &name) || pos != end) return false;
        *out += " " + name;
        return true;
    }
    default:
        *out += "\\# " + std::to_string(rdlen);
        if (rdlen) *out += " ";
        for (int i = 0; i < rdlen; i++) {
            snprintf(buf, sizeof(buf), "%02X", r.msg[pos + i]);
            *out += buf;
        }
        return true;
    }
}

// False for a malformed message.
inline bool AnswerLines(const byte* msg, int len, std::vector<std::string>* lines)
{
    Reader r{msg, len};
    int qd, an;
    if (!U16(r, 4, &qd) || !U16(r, 6, &an)) return false;
    int pos = 12;
    std::string name;
    for (int i = 0; i < qd; i++) {
        if (!Name(r, &pos, &name)) return false;
        pos += 4;
        if (pos > len) return false;
    }
    for (int i = 0; i < an; i++) {
        int type, cls, rdlen;
        unsigned ttl;
        if (!Name(r, &pos, &name) || !U16(r, pos, &type) || !U16(r, pos + 2, &cls) || !U32(r, pos + 4, &ttl) ||
            !U16(r, pos + 8, &rdlen))
            return false;
        pos += 10;
        if (pos + rdlen > len) return false;
        std::string line = name + " " + std::to_string(ttl) + " " + (cls == 1 ? "IN" : "CLASS" + std::to_string(cls)) +
                           " " + TypeName(type) + " ";
        if (!Rdata(r, type, pos, rdlen, &line)) return false;
        lines->push_back(line);
        pos += rdlen;
    }
    return true;
}

// Whitespace runs of a line of dig's output made single spaces.
inline std::string Squeeze(const std::string& s)
{
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace dns_text
