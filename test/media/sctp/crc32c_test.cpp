// CRC-32C against the vectors of RFC 3720 (B.4) and the customary check value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/sctp/crc32c.h"

namespace {

struct Vector {
    const char* name;
    std::vector<byte> data;
    u32 crc;
};

std::vector<byte> Filled(size_t n, byte (*f)(size_t))
{
    std::vector<byte> v(n);
    for (size_t i = 0; i < n; i++) v[i] = f(i);
    return v;
}

// The iSCSI read command PDU of RFC 3720 B.4.
std::vector<byte> ReadCommandPdu()
{
    std::vector<byte> v = {0x01, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
                           0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x18, 0x28, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    return v;
}

TEST(Crc32c, Vectors)
{
    std::string check = "123456789";
    const Vector vectors[] = {
        {"check value", std::vector<byte>(check.begin(), check.end()), 0xE3069283},
        {"RFC 3720 B.4 32 bytes of zeros", std::vector<byte>(32, 0x00), 0x8A9136AA},
        {"RFC 3720 B.4 32 bytes of ones", std::vector<byte>(32, 0xFF), 0x62A8AB43},
        {"RFC 3720 B.4 32 incrementing bytes", Filled(32, [](size_t i) { return (byte)i; }), 0x46DD794E},
        {"RFC 3720 B.4 32 decrementing bytes", Filled(32, [](size_t i) { return (byte)(31 - i); }), 0x113FDB5C},
        {"RFC 3720 B.4 iSCSI read command", ReadCommandPdu(), 0xD9963A56},
        {"empty", {}, 0},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Crc32c(0, v.data.data(), v.data.size()), v.crc) << v.name;
        // Any split gives the same CRC, also splits off the four-byte steps.
        for (size_t cut = 0; cut <= v.data.size(); cut += 3) {
            u32 first = Crc32c(0, v.data.data(), cut);
            EXPECT_EQ(Crc32c(first, v.data.data() + cut, v.data.size() - cut), v.crc) << v.name << " cut " << cut;
        }
    }
}

}  // namespace
