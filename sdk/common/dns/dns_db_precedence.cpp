// The address precedence of the cache's ordering. The rows are those of the default policy
// table for address selection; only the precedence column orders, which puts IPv4 first.
#include "sdk/common/dns/dns_db.h"

namespace {

struct PrecedenceRow {
    byte prefix[16];
    int bits;
    int precedence;
    int defaultPrecedence;  // of the standard table, not used for ordering
    int label;
};

const PrecedenceRow rows[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128, 50, 50, 0},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96, 60, 35, 4},
    {{0}, 96, 1, 1, 3},
    {{0x20, 0x01}, 32, 5, 5, 5},
    {{0x20, 0x02}, 16, 30, 30, 2},
    {{0x3f, 0xfe}, 16, 1, 1, 10},
    {{0xfe, 0xc0}, 10, 1, 1, 11},
    {{0xfc}, 7, 3, 3, 13},
    {{0}, 0, 40, 40, 1},
};

bool Matches(const byte* a, const PrecedenceRow& r)
{
    int full = r.bits / 8;
    for (int i = 0; i < full; i++)
        if (a[i] != r.prefix[i]) return false;
    int rest = r.bits % 8;
    if (!rest) return true;
    byte mask = (byte)(0xff << (8 - rest));
    return (a[full] & mask) == (r.prefix[full] & mask);
}

}  // namespace

int DnsAddressPrecedence(const byte* address)
{
    for (const PrecedenceRow& r : rows)
        if (Matches(address, r)) return r.precedence;
    return 40;
}
