#include "sdk/common/dns/dns_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/text/str_ip.h"

namespace {

u64 fakeNow = 1000000000;
u64 FakeClock()
{
    return fakeNow;
}

str::ip_addr Ip(const char* text)
{
    const char* end;
    u16 prefix;
    return str::text_to_ip(text, &end, &prefix);
}

std::string Text(const DnsCacheResult* r)
{
    char buf[64];
    str::ip_to_text(buf, sizeof(buf), r->address, false);
    return buf;
}

std::vector<std::string> Texts(const DnsCacheResult* list)
{
    std::vector<std::string> v;
    for (; list; list = list->resultNext) v.push_back(Text(list));
    return v;
}

class DnsDBTest : public testing::Test {
protected:
    void SetUp() override { fakeNow = 1000000000; }
    void Add(const char* name, const char* addr, u32 ttl = 0x3fffffff, u16 status = 0)
    {
        str::ip_addr a = Ip(addr);
        bool v4 = a.b[10] == 0xff && a.b[11] == 0xff;
        if (v4) db.AddAddressIPv4(name, ttl, status, a.b);
        else db.AddAddressIPv6(name, ttl, status, a.b);
    }
    // The address GetHostByName chooses, or the status in brackets.
    std::string Choose(const char* name, unsigned flags, u16 service)
    {
        DnsCacheResult* list;
        u16 status = db.GetHostByName(name, flags, service, nullptr, &list);
        if (status || !list) return "[" + std::to_string(status) + "]";
        return Text(list);
    }
    DnsDB db{FakeClock};
};

TEST_F(DnsDBTest, RoundRobinPerService)
{
    Add("host", "10.0.0.1");
    Add("host", "10.0.0.2");
    Add("host", "10.0.0.3");
    std::vector<std::string> got;
    for (int i = 0; i < 4; i++) got.push_back(Choose("host", 0, 5060));
    EXPECT_EQ(got, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"}));
    // Another service has its own round.
    EXPECT_EQ(Choose("HOST", 0, 3478), "10.0.0.1");
    EXPECT_EQ(Choose("host", 0, 5060), "10.0.0.2");
}

TEST_F(DnsDBTest, UnsuitableAddressesAreSteppedOverThenReset)
{
    Add("host", "10.0.0.1");
    Add("host", "10.0.0.2");
    EXPECT_FALSE(db.UnsuitableAddress("host", Ip("10.0.0.1").b, 80));
    EXPECT_EQ(Choose("host", DNS_CACHE_NONE_IF_UNSUITABLE, 80), "10.0.0.2");
    EXPECT_EQ(Choose("host", DNS_CACHE_NONE_IF_UNSUITABLE, 80), "10.0.0.2");
    EXPECT_TRUE(db.UnsuitableAddress("host", Ip("10.0.0.2").b, 80));
    EXPECT_EQ(Choose("host", DNS_CACHE_NONE_IF_UNSUITABLE, 80), "[18]");
    // The marks were cleared by the refusal.
    EXPECT_NE(Choose("host", DNS_CACHE_NONE_IF_UNSUITABLE, 80), "[18]");
    // Without flag 4 an all-unsuitable name still answers, and also starts over.
    db.UnsuitableAddress("host", Ip("10.0.0.1").b, 80);
    db.UnsuitableAddress("host", Ip("10.0.0.2").b, 80);
    EXPECT_NE(Choose("host", 0, 80), "[18]");
    DnsCacheResult* list;
    db.GetHostByName("host", 0, 80, nullptr, &list);
    EXPECT_FALSE(list->resultFlags & DNS_RESULT_UNSUITABLE);
    // An unknown name counts as wholly unsuitable.
    EXPECT_TRUE(db.UnsuitableAddress("other", Ip("10.0.0.1").b, 80));
}

TEST_F(DnsDBTest, IPv4BeforeIPv6AndFamilyFlags)
{
    Add("dual", "2001:db8::1");
    Add("dual", "192.0.2.7");
    DnsCacheResult* list;
    EXPECT_EQ(db.GetHostByName("dual", 0, 1, nullptr, &list), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"192.0.2.7", "2001:db8::1"}));
    EXPECT_EQ(Choose("dual", DNS_CACHE_NO_A, 2), "2001:db8::1");
    EXPECT_EQ(Choose("dual", DNS_CACHE_NO_AAAA, 2), "192.0.2.7");
    // Precedence rows: global 40 beats 6to4 30 beats ULA 3; loopback 50.
    EXPECT_EQ(DnsAddressPrecedence(Ip("::1").b), 50);
    EXPECT_EQ(DnsAddressPrecedence(Ip("2002::1").b), 30);
    EXPECT_EQ(DnsAddressPrecedence(Ip("2001:0:1::1").b), 5);
    EXPECT_EQ(DnsAddressPrecedence(Ip("fd00::1").b), 3);
    EXPECT_EQ(DnsAddressPrecedence(Ip("fec0::1").b), 1);
    EXPECT_EQ(DnsAddressPrecedence(Ip("::2").b), 1);
    EXPECT_EQ(DnsAddressPrecedence(Ip("2a00::1").b), 40);
}

TEST_F(DnsDBTest, StaticEntriesFirstAndNeverExpire)
{
    Add("h", "10.0.0.1", 10);
    Add("h", "fd00::9", DNS_TTL_STATIC);
    EXPECT_EQ(Choose("h", 0, 1), "fd00::9");
    EXPECT_EQ(db.ExpiringCount(), 1);
    fakeNow += 11000;
    DnsCacheResult* list;
    EXPECT_EQ(db.GetHostByName("h", 0, 1, nullptr, &list), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"fd00::9"}));
    EXPECT_EQ(list->Ttl(), -1);
    db.RemoveStatic();
    EXPECT_EQ(db.GetHostByName("h", 0, 1, nullptr, &list), 19);
}

TEST_F(DnsDBTest, The101stExpiringEntryEvictsTheNameThatExpiresFirst)
{
    // "first" expires earliest and has two entries plus a static one that survives.
    Add("first", "10.1.0.1", 100);
    Add("first", "2001:db8::1", 100);
    Add("first", "10.1.0.9", DNS_TTL_STATIC);
    for (int i = 0; i < 98; i++) {
        std::string name = "n" + std::to_string(i);
        std::string addr = "10.2." + std::to_string(i) + ".1";
        Add(name.c_str(), addr.c_str(), 1000);
    }
    EXPECT_EQ(db.ExpiringCount(), 100);
    Add("last", "10.3.0.1", 1000);
    EXPECT_EQ(db.ExpiringCount(), 99);
    DnsCacheResult* list;
    EXPECT_EQ(db.GetHostByName("first", 0, 1, nullptr, &list), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"10.1.0.9"}));
    EXPECT_EQ(Choose("n0", 0, 1), "10.2.0.1");
    EXPECT_EQ(Choose("last", 0, 1), "10.3.0.1");
}

TEST_F(DnsDBTest, The33rdServiceDropsTheOldestMarks)
{
    Add("h", "10.0.0.1");
    Add("h", "10.0.0.2");
    // Service 100 uses address 1 and finds address 2 unsuitable.
    EXPECT_EQ(Choose("h", 0, 100), "10.0.0.1");
    db.UnsuitableAddress("h", Ip("10.0.0.2").b, 101);
    for (u16 s = 102; s < 132; s++) Choose("h", 0, s);  // 32 services now
    EXPECT_EQ(Choose("h", 0, 100), "10.0.0.2");         // still marked: second round
    EXPECT_EQ(Choose("h", 0, 100), "10.0.0.1");
    // Service 132 is the 33rd: the oldest (100) loses its marks, 101 becomes bit 0.
    Choose("h", 0, 132);
    DnsCacheResult* list;
    DnsCacheResult** tail = &list;
    db.GetAddressesIPv4("h", 101, tail);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(list->resultNext->resultFlags & DNS_RESULT_UNSUITABLE);
    // Service 100 comes back as a new one (pushing 101 out) and starts afresh.
    EXPECT_EQ(Choose("h", 0, 100), "10.0.0.1");
    tail = &list;
    db.GetAddressesIPv4("h", 101, tail);
    EXPECT_FALSE(list->resultNext->resultFlags & DNS_RESULT_UNSUITABLE);
}

TEST_F(DnsDBTest, NegativeEntriesAndExpiry)
{
    static const byte none[16] = {};
    db.AddAddressIPv4("gone", 60, DNS_STATUS_NO_SUCH_NAME, none);
    db.AddAddressIPv6("gone", 60, DNS_STATUS_NO_SUCH_NAME, none);
    DnsCacheResult* list = nullptr;
    DnsCacheResult** tail = &list;
    EXPECT_EQ(db.GetAddressesIPv4("gone", 0, tail), 3);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(db.GetHostByName("gone", 0, 0, nullptr, &list), 3);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(db.GetHostByName("unknown", 0, 0, nullptr, &list), 19);
    fakeNow += 59000;
    EXPECT_EQ(db.GetHostByName("gone", 0, 0, nullptr, &list), 3);
    fakeNow += 1000;
    EXPECT_EQ(db.GetHostByName("gone", 0, 0, nullptr, &list), 19);
    EXPECT_EQ(db.ExpiringCount(), 0);
}

TEST_F(DnsDBTest, RemoveNameKeepsStaticAndReAddMovesExpiry)
{
    Add("h", "10.0.0.1", 10);
    Add("h", "10.0.0.2", DNS_TTL_STATIC);
    Add("h", "10.0.0.1", 100);  // same address: one entry, later expiry
    EXPECT_EQ(db.ExpiringCount(), 1);
    fakeNow += 50000;
    DnsCacheResult* list;
    db.GetHostByName("h", 0, 0, nullptr, &list);
    EXPECT_EQ(Texts(list).size(), 2u);
    db.RemoveName("h");
    db.GetHostByName("h", 0, 0, nullptr, &list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"10.0.0.2"}));
    db.RemoveAll();
    EXPECT_EQ(db.GetHostByName("h", 0, 0, nullptr, &list), 0);
    db.Clear();
    EXPECT_EQ(db.GetHostByName("h", 0, 0, nullptr, &list), 19);
}

TEST_F(DnsDBTest, ListEntriesAsXml)
{
    Add("b.example", "2001:db8::5", 100);
    Add("a.example", "192.0.2.1", DNS_TTL_STATIC);
    Add("b.example", "192.0.2.2", 100);
    DnsCacheResult* list;
    db.ListEntries(&list);
    std::vector<std::string> xml;
    char buf[1024];
    for (DnsCacheResult* r = list; r; r = r->resultNext) {
        r->ToXml(buf, sizeof(buf));
        xml.push_back(buf);
    }
    EXPECT_EQ(xml, (std::vector<std::string>{
                       "<rr rr-type=\"1\" rr-name=\"A\" name=\"a.example\" ttl=\"4294967295\" address=\"192.0.2.1\"/>",
                       "<rr rr-type=\"1\" rr-name=\"A\" name=\"b.example\" ttl=\"100\" address=\"192.0.2.2\"/>",
                       "<rr rr-type=\"28\" rr-name=\"AAAA\" name=\"b.example\" ttl=\"100\" ip6address=\"2001:db8::5\"/>",
                   }));
    db.ListStatic(&list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"192.0.2.1"}));
    EXPECT_EQ(list->ToXml(buf, 10), 9);
    EXPECT_STREQ(buf, "<rr rr-ty");
}

TEST(DnsTypeNameTest, Names)
{
    struct {
        int type;
        const char* name;
    } cases[] = {{0, "ANY"}, {1, "A"},   {2, "NS"},    {5, "CNAME"}, {6, "SOA"},   {12, "PTR"}, {15, "MX"},
                 {16, "TXT"}, {28, "AAAA"}, {33, "SRV"}, {35, "NAPTR"}, {255, "?"}, {-1, "?"}};
    for (auto& c : cases) EXPECT_STREQ(DnsTypeName(c.type), c.name) << c.type;
}

}  // namespace
