// Our STUN and TURN messages decoded by tshark: every one must be read as STUN of the right
// method and class, with no malformed-packet or warning notes, and with the attribute values
// that were built into it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/stun/stun.h"
#include "media/stun/turn_message.h"
#include "sdk/common/wire/byte_order.h"
#include "test/media/stun/stun_take.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void put16(Bytes& b, size_t at, unsigned v)
{
    PutBe16(b.data() + at, (u16)v);
}

// One pcap record: IPv4 127.0.0.1 -> 127.0.0.2, UDP 40000 -> 3478 (the STUN port).
void addRecord(Bytes& file, const Bytes& payload)
{
    Bytes ip(28, 0);
    ip[0] = 0x45;
    put16(ip, 2, (unsigned)(28 + payload.size()));
    ip[8] = 64;
    ip[9] = 17;
    ip[12] = 127, ip[15] = 1;
    ip[16] = 127, ip[19] = 2;
    uint32_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum += (uint32_t)(ip[(size_t)i] << 8 | ip[(size_t)i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    put16(ip, 10, ~sum & 0xFFFF);
    put16(ip, 20, 40000);
    put16(ip, 22, 3478);
    put16(ip, 24, (unsigned)(8 + payload.size())); // checksum 0: none, allowed over IPv4
    ip.insert(ip.end(), payload.begin(), payload.end());
    uint32_t rec[4] = {1, 0, (uint32_t)ip.size(), (uint32_t)ip.size()};
    file.insert(file.end(), (uint8_t*)rec, (uint8_t*)rec + 16);
    file.insert(file.end(), ip.begin(), ip.end());
}


std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof(b), "%02x", p[i]);
        s += b;
    }
    return s;
}

// The HMAC that MESSAGE-INTEGRITY must carry, computed here with OpenSSL: over the bytes before
// the attribute with the length field counting up to it (the legacy mode: up to the end, and
// the input zero-filled to a multiple of 64).
std::string expectedHmac(const Bytes& m, const std::string& key, bool legacy)
{
    size_t o = 20;
    while (o + 4 <= m.size() && !(m[o] == 0x00 && m[o + 1] == 0x08)) o += 4 + ((m[o + 2] << 8 | m[o + 3]) + 3) / 4 * 4;
    if (o + 24 > m.size()) return "no MESSAGE-INTEGRITY";
    Bytes input(m.begin(), m.begin() + (long)o);
    put16(input, 2, (unsigned)(legacy ? m.size() - 20 : o - 20 + 24));
    if (legacy) input.resize((o + 63) / 64 * 64, 0);
    uint8_t mac[20];
    unsigned n = 0;
    HMAC(EVP_sha1(), key.data(), (int)key.size(), input.data(), input.size(), mac, &n);
    return hex(mac, n);
}

// The long-term key: MD5 of user:realm:password.
std::string longTermKey(const std::string& user, const std::string& realm, const std::string& password)
{
    std::string text = user + ":" + realm + ":" + password;
    uint8_t md[16];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), md, &n, EVP_md5(), nullptr);
    return std::string((const char*)md, n);
}

std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    EXPECT_EQ(0, pclose(p)) << cmd;
    return out;
}

TEST(StunTshark, MessagesDecodeCleanly)
{
    byte t[16];
    StunNewTransactionId(t);
    byte v4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1};
    byte v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    byte token[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const u16 unknown[3] = {0x0031, 0x7fff, 0x0002};
    int len;
    const std::string longTerm = longTermKey("user", "example.org", "pw");
    typedef std::map<std::string, std::string> Fields;
    struct Message {
        Bytes bytes;
        const char* type; // as tshark names it
        // Decoded values by tshark field name, repeated occurrences joined by commas; every
        // field of kFields not named here must be absent. The HMAC and the fingerprint status
        // are filled in below.
        Fields fields;
        std::string key; // integrity key, empty without MESSAGE-INTEGRITY
        bool legacy;
        bool fingerprint;
    } messages[] = {
        {take(StunBuildBindingRequest(t, &len), len), "Binding Request", {}, "", false, true},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 0x6e0001ff, true, 0x1122334455667788ull, false, false, &len), len),
         "Binding Request",
         {{"stun.att.username", "remote:loc"}, {"stun.att.priority", "1845494271"}, {"stun.att.tie-breaker", "1122334455667788"}},
         "pw", false, true},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 1, false, 2, true, false, &len), len), "Binding Request",
         {{"stun.att.username", "remote:loc"}, {"stun.att.priority", "1"}}, "pw", false, true},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 7, false, 0xfedcba9876543210ull, false, true, &len), len),
         "Binding Request",
         {{"stun.att.username", "remote:loc"}, {"stun.att.priority", "7"}, {"stun.att.tie-breaker", "fedcba9876543210"}},
         "pw", true, true},
        {take(StunBuildCheckResponse(t, "pw", v4, 5000, false, "loc", "remote", &len), len), "Binding Success Response",
         {{"stun.att.ipv4", "192.0.2.1,192.0.2.1"}, {"stun.att.port", "5000,5000"}, {"stun.att.username", "remote:loc"}},
         "pw", false, true},
        {take(StunBuildCheckResponse(t, "pw", v4, 65535, true, nullptr, nullptr, &len), len), "Binding Success Response",
         {{"stun.att.ipv4", "192.0.2.1,192.0.2.1"}, {"stun.att.port", "65535,65535"}}, "pw", true, true},
        {take(StunBuildCheckResponse(t, nullptr, v6, 5000, false, nullptr, nullptr, &len), len), "Binding Success Response",
         {{"stun.att.ipv6", "2001:db8::7,2001:db8::7"}, {"stun.att.port", "5000,5000"}}, "", false, true},
        {take(StunBuildErrorResponse(t, STUN_ERROR_ROLE_CONFLICT, "pw", false, &len), len), "Binding Error Response",
         {{"stun.att.error.class", "4"}, {"stun.att.error", "87"}, {"stun.att.error.reason", "Role Conflict"}}, "pw",
         false, true},
        {take(StunBuildUnknownAttributesResponse(t, unknown, 3, "pw", false, &len), len), "Binding Error Response",
         {{"stun.att.error.class", "4"}, {"stun.att.error", "20"}, {"stun.att.error.reason", "Unknown Attribute"},
          {"stun.att.unknown", "0x0031,0x7fff,0x0002"}},
         "pw", false, true},
        {take(TurnBuildAllocateRequest(t, "user", nullptr, nullptr, nullptr, 0x11000180, 0, nullptr, &len), len),
         "Allocate Request", {{"stun.att.transp", "0x11"}, {"stun.att.even-port.reserve-next", "1"}}, "", false, false},
        {take(TurnBuildAllocateRequest(t, "user", "pw", "example.org", "nonce-value", 0x11000F80, 600, token, &len), len),
         "Allocate Request",
         {{"stun.att.transp", "0x11"}, {"stun.att.lifetime", "600"}, {"stun.att.even-port.reserve-next", "1"},
          {"stun.att.username", "user"}, {"stun.att.realm", "example.org"}, {"stun.att.nonce", "nonce-value"}},
         longTerm, false, false},
        {take(TurnBuildRefreshRequest(t, "user", "pw", "example.org", "nonce-value", TURN_FLAG_LIFETIME, 0, &len), len),
         "Refresh Request",
         {{"stun.att.lifetime", "0"}, {"stun.att.username", "user"}, {"stun.att.realm", "example.org"},
          {"stun.att.nonce", "nonce-value"}},
         longTerm, false, false},
        {take(TurnBuildChannelBindRequest(t, "user", "pw", "example.org", "n", 0x4001, v4, 6000, &len), len),
         "Channel-Bind Request",
         {{"stun.att.channelnum", "0x4001"}, {"stun.att.ipv4", "192.0.2.1"}, {"stun.att.port", "6000"},
          {"stun.att.username", "user"}, {"stun.att.realm", "example.org"}, {"stun.att.nonce", "n"}},
         longTerm, false, false},
        {take(TurnBuildChannelBindRequest(t, "user", "pw", "example.org", "n", 0x7FFE, v6, 6000, &len), len),
         "Channel-Bind Request",
         {{"stun.att.channelnum", "0x7ffe"}, {"stun.att.ipv6", "2001:db8::7"}, {"stun.att.port", "6000"},
          {"stun.att.username", "user"}, {"stun.att.realm", "example.org"}, {"stun.att.nonce", "n"}},
         longTerm, false, false},
    };

    Bytes file;
    uint32_t header[6] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 101}; // LINKTYPE_RAW
    file.insert(file.end(), (uint8_t*)header, (uint8_t*)header + 24);
    for (auto& m : messages) addRecord(file, m.bytes);
    std::string dir = (std::filesystem::temp_directory_path() / "hublio-tshark-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(dir.data()));
    std::string path = dir + "/stun.pcap";
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());

    // Decoded values: the XOR forms as tshark undoes them, the CRC status 1 meaning good.
    static const char* const kFields[] = {
        "stun.att.ipv4",     "stun.att.ipv6",  "stun.att.port",     "stun.att.priority",
        "stun.att.tie-breaker", "stun.att.channelnum", "stun.att.lifetime", "stun.att.hmac",
        "stun.att.crc32.status", "stun.att.username", "stun.att.realm", "stun.att.nonce",
        "stun.att.error.class", "stun.att.error", "stun.att.error.reason", "stun.att.transp",
        "stun.att.even-port.reserve-next", "stun.att.unknown",
    };
    std::string query = "tshark -n -r " + path + " -T fields -E occurrence=a -E aggregator=, -E separator=/t";
    for (const char* f : kFields) query += std::string(" -e ") + f;
    std::string fields = run(query + " 2>/dev/null");
    std::string verbose = run("tshark -n -r " + path + " -V 2>&1");
    std::filesystem::remove_all(dir);

    EXPECT_EQ(std::string::npos, verbose.find("Malformed")) << verbose;
    EXPECT_EQ(std::string::npos, verbose.find("Expert Info (Warning")) << verbose;
    EXPECT_EQ(std::string::npos, verbose.find("Expert Info (Error")) << verbose;
    // Each frame's message type line, in order.
    size_t at = 0;
    for (auto& m : messages) {
        at = verbose.find("Session Traversal Utilities for NAT", at);
        ASSERT_NE(std::string::npos, at) << fields;
        size_t typeLine = verbose.find("Message Type:", at);
        ASSERT_NE(std::string::npos, typeLine);
        std::string line = verbose.substr(typeLine, verbose.find('\n', typeLine) - typeLine);
        EXPECT_NE(std::string::npos, line.find(m.type)) << line;
        at = typeLine;
    }

    std::istringstream lines(fields);
    for (auto& m : messages) {
        SCOPED_TRACE(m.type);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << fields;
        std::vector<std::string> columns;
        std::istringstream split(line);
        for (std::string c; std::getline(split, c, '\t');) columns.push_back(c);
        columns.resize(sizeof(kFields) / sizeof(kFields[0]));
        Fields want = m.fields;
        if (!m.key.empty()) want["stun.att.hmac"] = expectedHmac(m.bytes, m.key, m.legacy);
        if (m.fingerprint) want["stun.att.crc32.status"] = "1";
        for (size_t i = 0; i < columns.size(); i++) {
            auto w = want.find(kFields[i]);
            EXPECT_EQ(w == want.end() ? "" : w->second, columns[i]) << kFields[i];
        }
    }
}

} // namespace
