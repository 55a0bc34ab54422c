// Our STUN and TURN messages decoded by tshark: every one must be read as STUN of the right
// method and class, with no malformed-packet or warning notes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/stun.h"
#include "media/turn_message.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void put16(Bytes& b, size_t at, unsigned v)
{
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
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

Bytes take(byte* buf, int len)
{
    Bytes b(buf, buf + len);
    free(buf);
    return b;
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
    int len;
    struct Message {
        Bytes bytes;
        const char* type; // as tshark names it
    } messages[] = {
        {take(StunBuildBindingRequest(t, &len), len), "Binding Request"},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 0x6e0001ff, true, 0x1122334455667788ull, false, false, &len), len),
         "Binding Request"},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 1, false, 2, true, false, &len), len), "Binding Request"},
        {take(StunBuildCheckRequest(t, "loc", "remote", "pw", 1, false, 2, true, true, &len), len), "Binding Request"},
        {take(StunBuildCheckResponse(t, "pw", v4, 5000, false, "loc", "remote", &len), len), "Binding Success Response"},
        {take(StunBuildCheckResponse(t, nullptr, v6, 5000, false, nullptr, nullptr, &len), len), "Binding Success Response"},
        {take(StunBuildErrorResponse(t, STUN_ERROR_ROLE_CONFLICT, "pw", false, &len), len), "Binding Error Response"},
        {take(TurnBuildAllocateRequest(t, "user", nullptr, nullptr, nullptr, 0x11000180, 0, nullptr, &len), len),
         "Allocate Request"},
        {take(TurnBuildAllocateRequest(t, "user", "pw", "example.org", "nonce-value", 0x11000F80, 600, token, &len), len),
         "Allocate Request"},
        {take(TurnBuildRefreshRequest(t, "user", "pw", "example.org", "nonce-value", TURN_FLAG_LIFETIME, 0, &len), len),
         "Refresh Request"},
        {take(TurnBuildChannelBindRequest(t, "user", "pw", "example.org", "n", 0x4001, v4, 6000, &len), len),
         "Channel-Bind Request"},
        {take(TurnBuildChannelBindRequest(t, "user", "pw", "example.org", "n", 0x7FFE, v6, 6000, &len), len),
         "Channel-Bind Request"},
    };

    Bytes file;
    uint32_t header[6] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 101}; // LINKTYPE_RAW
    file.insert(file.end(), (uint8_t*)header, (uint8_t*)header + 24);
    for (auto& m : messages) addRecord(file, m.bytes);
    std::string dir = (std::filesystem::temp_directory_path() / "hublio-tshark-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(dir.data()));
    std::string path = dir + "/stun.pcap";
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());

    std::string fields = run("tshark -n -r " + path + " -T fields -e frame.number -e stun.type -e _ws.malformed -e _ws.expert.severity 2>&1");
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
}

} // namespace
