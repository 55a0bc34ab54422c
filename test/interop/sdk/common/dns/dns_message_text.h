#pragma once
// The answer records of a DNS message as the lines `dig +noall +answer` prints (fields joined
// by single spaces): the tests' way to compare a raw answer with the reference tool's. Reads
// untrusted input through a ByteReader: every length is checked, compression pointers may only
// point backwards.
#include <arpa/inet.h>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"

namespace dns_text {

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

// A (possibly compressed) name at r's position; msg reads the whole message, for pointers. r
// moves past the name's place (up to its first pointer) and stays within its own bounds.
inline bool Name(const ByteReader& msg, ByteReader& r, std::string* out)
{
    out->clear();
    ByteReader at = r;
    bool jumped = false;
    size_t total = 0;
    for (;;) {
        size_t here = at.Offset();
        u8 l;
        if (!at.Read8(&l)) return false;
        if ((l & 0xc0) == 0xc0) {
            u8 low;
            if (!at.Read8(&low)) return false;
            size_t target = (size_t)(l & 0x3f) << 8 | low;
            if (!jumped) r = at;
            jumped = true;
            if (target >= here) return false; // only backwards: no loops
            at = msg;
            if (!at.Skip(target)) return false;
            continue;
        }
        if (l & 0xc0) return false;
        if (l == 0) break;
        const byte* label;
        if (!at.ReadView(l, &label)) return false;
        total += l + 1;
        if (total > 255) return false;
        for (int i = 0; i < l; i++) LabelChar(out, label[i]);
        *out += '.';
    }
    if (!jumped) r = at;
    if (out->empty()) *out = ".";
    return true;
}

// A character-string at r's position, quoted.
inline bool CharString(ByteReader& r, std::string* out)
{
    u8 l;
    const byte* s;
    if (!r.Read8(&l) || !r.ReadView(l, &s)) return false;
    *out += '"';
    for (int i = 0; i < l; i++) {
        byte c = s[i];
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

// The data of one record, read whole from rd.
inline bool Rdata(const ByteReader& msg, int type, ByteReader& rd, std::string* out)
{
    char buf[64];
    std::string name;
    const byte* a;
    switch (type) {
    case 1:
        if (rd.Size() != 4 || !rd.ReadView(4, &a)) return false;
        inet_ntop(AF_INET, a, buf, sizeof(buf));
        *out += buf;
        return true;
    case 28:
        if (rd.Size() != 16 || !rd.ReadView(16, &a)) return false;
        inet_ntop(AF_INET6, a, buf, sizeof(buf));
        *out += buf;
        return true;
    case 2:
    case 5:
    case 12:
        if (!Name(msg, rd, &name) || !rd.AtEnd()) return false;
        *out += name;
        return true;
    case 33: {
        u16 prio, weight, port;
        if (rd.Size() < 7 || !rd.Read16(&prio) || !rd.Read16(&weight) || !rd.Read16(&port)) return false;
        if (!Name(msg, rd, &name) || !rd.AtEnd()) return false;
        *out += std::to_string(prio) + " " + std::to_string(weight) + " " + std::to_string(port) + " " + name;
        return true;
    }
    case 35: {
        u16 order, pref;
        if (!rd.Read16(&order) || !rd.Read16(&pref)) return false;
        *out += std::to_string(order) + " " + std::to_string(pref);
        for (int i = 0; i < 3; i++) {
            *out += " ";
            if (!CharString(rd, out)) return false;
        }
        if (!Name(msg, rd, &name) || !rd.AtEnd()) return false;
        *out += " " + name;
        return true;
    }
    default:
        *out += "\\# " + std::to_string(rd.Size());
        if (rd.Size()) *out += " ";
        rd.ReadView(rd.Size(), &a);
        for (size_t i = 0; i < rd.Size(); i++) {
            snprintf(buf, sizeof(buf), "%02X", a[i]);
            *out += buf;
        }
        return true;
    }
}

// False for a malformed message.
inline bool AnswerLines(const byte* data, int len, std::vector<std::string>* lines)
{
    const ByteReader msg(data, len > 0 ? (size_t)len : 0);
    ByteReader r = msg;
    u16 qd, an;
    if (!r.Skip(4) || !r.Read16(&qd) || !r.Read16(&an) || !r.Skip(4)) return false;
    std::string name;
    for (int i = 0; i < qd; i++)
        if (!Name(msg, r, &name) || !r.Skip(4)) return false;
    for (int i = 0; i < an; i++) {
        u16 type, cls, rdlen;
        u32 ttl;
        ByteReader rd;
        if (!Name(msg, r, &name) || !r.Read16(&type) || !r.Read16(&cls) || !r.Read32(&ttl) || !r.Read16(&rdlen) ||
            !r.ReadReader(rdlen, &rd))
            return false;
        std::string line = name + " " + std::to_string(ttl) + " " + (cls == 1 ? "IN" : "CLASS" + std::to_string(cls)) +
                           " " + TypeName(type) + " ";
        if (!Rdata(msg, type, rd, &line)) return false;
        lines->push_back(line);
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
