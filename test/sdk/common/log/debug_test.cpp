#include "sdk/common/log/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/file_system.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_order.h"
#include "test/sdk/common/logged_lines.h"

namespace {

class TestLog : public IInstanceLog {
public:
    explicit TestLog(u64 mask) { logFlags = mask; }
    const char* GetAppName() override { return "media"; }
    const char* GetAppDomain() override { return ""; }
};

class DebugTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        theDebug->SetLogging(true);
        theDebug->SetHexdumps(true);
    }
    LoggedLines logged;
};

const byte v4a[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1};
const byte v4b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 168, 1, 20};
const byte v6a[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const byte v6b[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};

std::vector<byte> Unhex(const std::string& text)
{
    std::vector<byte> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back((byte)std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

}

TEST_F(DebugTest, ExistsFromStartUpAsTheOneInstance)
{
    ASSERT_NE(theDebug, nullptr);
    EXPECT_EQ(Debug::Instance(), theDebug);
}

TEST_F(DebugTest, OnAndHexDumpFlagsGateEveryOperation)
{
    TestLog log(1);
    byte data[8] = {1, 2, 3};
    struct Case {
        bool on, hex;
        size_t textLines, dumpLines;
    } cases[] = {{true, true, 4, 1 + 1 + 3}, {true, false, 4, 0}, {false, true, 0, 0}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        theDebug->SetLogging(c.on);
        theDebug->SetHexdumps(c.hex);
        theDebug->Printf("printf %i", 1);
        theDebug->PrintfEx("printfex %i", 2);
        theDebug->InstancePrintf("media", "", "instance %s", "x");
        InstanceLogPrintf(&log, 1, "masked %u", 4u);
        EXPECT_EQ(logged.Take().size(), c.textLines) << c.on << c.hex;
        theDebug->HexDump(data, sizeof(data));
        theDebug->InstanceHexDump("media", "", data, sizeof(data));
        theDebug->PacketDump("media", "", v4a, v4b, 17, data, sizeof(data), true, 0);
        EXPECT_EQ(logged.Take().size(), c.dumpLines) << c.on << c.hex;
    }
}

TEST_F(DebugTest, LinesCarryNoPrefixOfTheirOwn)
{
    theDebug->Printf("Dns(%p)::Dns(): cannot create pipe", (void*)0x1234);
    theDebug->InstancePrintf("media", "domain", "%s %i", "UDSocket", -7);
    EXPECT_EQ(logged.Take(), (std::vector<std::string>{"Dns(0x1234)::Dns(): cannot create pipe", "UDSocket -7"}));
}

TEST_F(DebugTest, InstanceLogPrintsOnlyFlagsInItsMask)
{
    TestLog log(0x24);
    InstanceLogPrintf(&log, 0x01, "not in mask");
    InstanceLogPrintf(&log, 0x04, "in mask %i", 4);
    InstanceLogPrintf(&log, 0x21, "shares bit 0x20");
    InstanceLogPrintf(nullptr, 0x04, "no log");
    log.logFlags = 0;
    InstanceLogPrintf(&log, 0x04, "mask cleared");
    EXPECT_EQ(logged.Take(), (std::vector<std::string>{"in mask 4", "shares bit 0x20"}));
}

TEST_F(DebugTest, FileExistsLogsUnderFlag0x20)
{
    TestLog quiet(0x01);
    TestLog files(0x20);
    EXPECT_TRUE(FileSystem::FileExists("/", &quiet));
    EXPECT_TRUE(logged.Take().empty());
    EXPECT_TRUE(FileSystem::FileExists("/", &files));
    EXPECT_FALSE(FileSystem::FileExists("/no/such/file", &files));
    EXPECT_FALSE(FileSystem::FileExists("/no/such/file", nullptr));
    EXPECT_EQ(logged.Take(), (std::vector<std::string>{"FileSystem::FileExists filenamePath:/ exists:1",
                                                       "FileSystem::FileExists filenamePath:/no/such/file exists:0"}));
}

TEST_F(DebugTest, HexDumpOf20BytesKeepsTheCharacterColumn)
{
    byte data[20];
    memcpy(data, "ABCDEFGHIJKLMNOP", 16);
    data[16] = 0x00;
    data[17] = 0x7F;
    data[18] = ' ';
    data[19] = '~';
    theDebug->HexDump(data, sizeof(data));
    std::vector<std::string> lines = logged.Take();
    ASSERT_EQ(lines.size(), 2u);
    char a1[9], a2[9];
    snprintf(a1, sizeof(a1), "%08X", (unsigned)(uintptr_t)data);
    snprintf(a2, sizeof(a2), "%08X", (unsigned)(uintptr_t)(data + 16));
    EXPECT_EQ(lines[0], std::string("      ") + a1 +
                            " - 41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50   ABCDEFGHIJKLMNOP");
    EXPECT_EQ(lines[1], std::string("      ") + a2 + " - 00 7F 20 7E " + std::string(3 * 12 + 3, ' ') + "  .. ~");
    EXPECT_EQ(lines[0].size(), 6u + 8 + 2 + 52 + 2 + 16);
    EXPECT_EQ(lines[0].size() - 16, lines[1].size() - 4);

    theDebug->HexDump(nullptr, 4);
    theDebug->HexDump(data, 0);
    EXPECT_TRUE(logged.Take().empty());
}

TEST_F(DebugTest, PacketDumpRecordOverIpv4AndIpv6)
{
    byte payload[100];
    for (int i = 0; i < 100; i++) payload[i] = (byte)i;
    struct Case {
        const byte* src;
        const byte* dst;
        unsigned total;
        size_t ipLen;
    } cases[] = {{v4a, v4b, 150, 20}, {v6a, v6b, 170, 40}, {v4a, v6b, 170, 40}};
    for (const Case& c : cases) {
        u64 before = MsClock();
        theDebug->PacketDump(nullptr, nullptr, c.src, c.dst, 17, payload, sizeof(payload), false, 0xB8);
        std::vector<std::string> lines = logged.Take();
        ASSERT_EQ(lines[0], "PCAP " + std::to_string(c.total));
        std::vector<byte> record;
        for (size_t i = 1; i < lines.size(); i++) {
            ASSERT_EQ(lines[i].substr(0, 6), "      ");
            size_t bytes = (lines[i].size() - 6) / 2;
            EXPECT_EQ(bytes, i < lines.size() - 1 ? 32u : (c.total - 1) % 32 + 1) << i;
            std::vector<byte> part = Unhex(lines[i].substr(6));
            record.insert(record.end(), part.begin(), part.end());
        }
        ASSERT_EQ(record.size(), c.total);
        auto be32 = [&](size_t at) { return GetBe32(&record[at]); };
        auto be16 = [&](size_t at) { return (u32)GetBe16(&record[at]); };
        u64 stamp = (u64)be32(0) * 1000 + be32(4) / 1000;
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, before + 5000);
        EXPECT_EQ(be32(4) % 1000, 0u);
        EXPECT_EQ(be32(8), c.total - 16);
        EXPECT_EQ(be32(12), c.total - 16);
        const byte mac[6] = {0x00, 0x90, 0x33, 0x00, 0x00, 0x00};
        EXPECT_EQ(memcmp(&record[16], mac, 6), 0);
        EXPECT_EQ(memcmp(&record[22], mac, 6), 0);
        EXPECT_EQ(be16(28), c.ipLen == 20 ? 0x0800u : 0x86DDu);
        const byte* ip = &record[30];
        if (c.ipLen == 20) {
            EXPECT_EQ(ip[0], 0x45);
            EXPECT_EQ(ip[1], 0xB8);
            EXPECT_EQ(be16(32), 120u);
            EXPECT_EQ(ip[8], 128);
            EXPECT_EQ(ip[9], 17);
            EXPECT_EQ(memcmp(ip + 12, c.src + 12, 4), 0);
            EXPECT_EQ(memcmp(ip + 16, c.dst + 12, 4), 0);
            u32 sum = 0;
            for (int i = 0; i < 20; i += 2) sum += (u32)(ip[i] << 8 | ip[i + 1]);
            while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
            EXPECT_EQ(sum, 0xFFFFu) << "header checksum";
        } else {
            EXPECT_EQ(be32(30), 0x60000000u) << "traffic class stays 0";
            EXPECT_EQ(be16(34), 100u);
            EXPECT_EQ(ip[6], 17);
            EXPECT_EQ(ip[7], 255);
            EXPECT_EQ(memcmp(ip + 8, c.src, 16), 0);
            EXPECT_EQ(memcmp(ip + 24, c.dst, 16), 0);
        }
        EXPECT_EQ(memcmp(&record[30 + c.ipLen], payload, 100), 0);
    }
}

TEST_F(DebugTest, ModeOneUsesTheSystemFormats)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    const byte mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1};
    theDebug->PrintfEx("at %d from %a: %i", &t, mapped, -3);
    EXPECT_EQ(logged.Take(), (std::vector<std::string>{"at 05.03.2024-09:07:03 from 10.0.0.1: -3"}));
}

TEST_F(DebugTest, ModeOneLinesAreCutAt9999Characters)
{
    std::string text(12000, 'q');
    theDebug->PrintfEx("%s", text.c_str());
    std::string exact(9999, 'r');
    theDebug->PrintfEx("%s", exact.c_str());
    std::vector<std::string> lines = logged.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], text.substr(0, 9999));
    EXPECT_EQ(lines[1], exact);
}
