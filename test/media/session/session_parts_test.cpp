// The media session's rules taken one at a time: ICE credentials, excluded interfaces, the
// channels made on the local addresses, the choice of gathered candidates and the codec lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "media/session/channel_plan.h"
#include "media/session/excluded_interfaces.h"
#include "media/session/host_port.h"
#include "media/session/ice_credentials.h"
#include "media/session/local_candidates.h"
#include "media/session/local_codecs.h"
#include "sdk/common/text/str_dup.h"
#include "test/media/session/media_user.h"

namespace {

TEST(IceCredentials, LengthsAlphabetAndFreshness)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::set<std::string> seen;
    std::set<char> used;
    for (int len : {ICE_USER_FRAGMENT_LENGTH, ICE_PASSWORD_LENGTH, 0, 100}) {
        for (int round = 0; round < 20; round++) {
            char* s = RandomIceString(len);
            ASSERT_EQ((int)strlen(s), len);
            for (int i = 0; i < len; i++) {
                EXPECT_NE(alphabet.find(s[i]), std::string::npos) << s;
                used.insert(s[i]);
            }
            if (len >= ICE_PASSWORD_LENGTH) {
                EXPECT_TRUE(seen.insert(s).second) << "a password came twice";
            }
            free(s);
        }
    }
    // 2000 characters from 62 letters: a generator stuck on a few of them would show here.
    EXPECT_GT(used.size(), 55u);
}

struct ExcludeCase {
    const char* text;
    std::vector<std::string> entries;
};

TEST(ExcludedInterfaces, Parse)
{
    const ExcludeCase cases[] = {
        {nullptr, {}},
        {"", {}},
        {" 10.1.2.3 , 192.168. ,", {"10.1.2.3", "192.168."}},
        {"a,b,,c", {"a", "b"}},
        {"1,2,3,4,5,6,7,8,9,10,11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"fe80::1", {"fe80::1"}},
    };
    for (const ExcludeCase& c : cases) {
        ExcludedInterfaces excluded;
        excluded.Parse(c.text, nullptr);
        std::vector<std::string> got;
        for (int i = 0; i < excluded.Count(); i++) got.push_back(excluded.Entry(i));
        EXPECT_EQ(got, c.entries) << (c.text ? c.text : "(null)");
    }
}

TEST(ExcludedInterfaces, PrefixOfTheShorter)
{
    ExcludedInterfaces excluded;
    excluded.Parse("10., 192.168.1.20", nullptr);
    const struct {
        const char* address;
        bool match;
    } cases[] = {
        {"10.0.0.1", true},  {"10.", true},       {"1", true}, // the shorter decides
        {"100.0.0.1", false}, {"192.168.1.20", true}, {"192.168.1.2", true},
        {"192.168.2.20", false}, {"", false},      {nullptr, false},
    };
    for (auto& c : cases) EXPECT_EQ(excluded.Matches(c.address, nullptr), c.match) << (c.address ? c.address : "null");
    ExcludedInterfaces none;
    none.Parse("", nullptr);
    EXPECT_FALSE(none.Matches("10.0.0.1", nullptr));
}

TEST(HostPort, Split)
{
    const struct {
        const char* text;
        const char* host;
        u16 port;
    } cases[] = {
        {"pbx.test:5061", "pbx.test", 5061}, {"pbx.test", "pbx.test", 0},      {"[2001:db8::1]:5060", "[2001:db8::1]", 5060},
        {"[2001:db8::1]", "[2001:db8::1]", 0}, {"[2001:db8::1", "[2001:db8::1", 0}, {"10.0.0.1:", "10.0.0.1", 0},
        {"h:70000", "h", 0},                 {"", "", 0},
    };
    for (auto& c : cases) {
        std::string text = c.text;
        u16 port = SplitHostPort(text.data());
        EXPECT_STREQ(text.c_str(), c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

struct Addr {
    const char* text;
    bool usable;
    bool ipv6;
    bool vpn;
};

struct PlanCase {
    const char* name;
    std::vector<Addr> addresses;
    int mediaType;
    bool noVpn;
    bool rtpOverTcp;
    const char* primary;
    const char* exclude;
    int total;
    // address, tcp ('t') or udp ('u'), primary ('p') or not ('-'), index
    std::vector<std::string> channels;
};

std::string Describe(const PlannedChannel& c)
{
    return std::string(c.address->addr) + (c.tcp ? " t" : " u") + (c.primary ? "p " : "- ") + std::to_string(c.index);
}

TEST(ChannelPlan, Rules)
{
    const Addr loop{"127.0.0.1", true, false, false};
    const Addr two{"127.0.0.2", true, false, false};
    const Addr three{"127.0.0.3", true, false, false};
    const Addr v6{"2001:db8::2", true, true, false};
    const Addr vpn{"10.8.0.2", true, false, true};
    const Addr unusable{"2001:db8::9", false, true, false};
    const Addr empty{"", true, false, false};
    const PlanCase cases[] = {
        {"udp per address", {loop, two, v6}, 0, false, false, nullptr, nullptr, 2, {"127.0.0.2 u- 1", "2001:db8::2 u- 2"}},
        {"rtp over tcp", {two, three}, 0, false, true, nullptr, nullptr, 4,
         {"127.0.0.2 u- 1", "127.0.0.2 t- 2", "127.0.0.3 u- 3", "127.0.0.3 t- 4"}},
        {"loopback for video", {loop, two}, 1, false, false, nullptr, nullptr, 2, {"127.0.0.1 u- 1", "127.0.0.2 u- 2"}},
        {"loopback for sharing", {loop}, 3, false, false, nullptr, nullptr, 1, {"127.0.0.1 u- 1"}},
        {"loopback not for audio", {loop}, 0, false, false, nullptr, nullptr, 0, {}},
        {"vpn kept", {vpn, two}, 0, false, false, nullptr, nullptr, 2, {"10.8.0.2 u- 1", "127.0.0.2 u- 2"}},
        {"vpn dropped", {vpn, two}, 0, true, false, nullptr, nullptr, 1, {"127.0.0.2 u- 1"}},
        {"unusable and empty", {unusable, empty, two}, 0, false, false, nullptr, nullptr, 1, {"127.0.0.2 u- 1"}},
        {"unusable primary", {unusable, two}, 0, false, false, "2001:db8::9", nullptr, 2,
         {"2001:db8::9 up 1", "127.0.0.2 u- 2"}},
        {"primary marked", {two, three}, 0, false, true, "127.0.0.3", nullptr, 4,
         {"127.0.0.2 u- 1", "127.0.0.2 t- 2", "127.0.0.3 tp 4", "127.0.0.3 up 3"}},
        {"excluded still counted", {two, three, v6}, 0, false, false, nullptr, " 127.0.0.2 , 2001:", 3,
         {"127.0.0.3 u- 1"}},
    };
    for (const PlanCase& c : cases) {
        vstd::list<LocalAddr> list;
        for (const Addr& a : c.addresses) list.push_back(new LocalAddr(a.text, a.usable, a.ipv6, a.vpn));
        ExcludedInterfaces excluded;
        excluded.Parse(c.exclude, nullptr);
        ChannelPlan plan(&list, {ToMediaType(c.mediaType), c.noVpn, c.rtpOverTcp, c.primary, &excluded, nullptr});
        std::vector<std::string> got;
        for (const PlannedChannel& p : plan.channels) got.push_back(Describe(p));
        std::vector<std::string> want = c.channels;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(plan.total, c.total) << c.name;
        EXPECT_EQ(got, want) << c.name;
        LocalAddr::DeleteList(&list);
    }
}

struct Gathered {
    int type;
    const char* addr;
    const char* related;
};

struct CandidateCase {
    const char* name;
    bool turnOnly;
    bool iceNoHost;
    std::vector<Gathered> gathered;
    // the accepted candidates as "type addr foundation"
    std::vector<std::string> accepted;
};

TEST(LocalCandidates, Choice)
{
    const CandidateCase cases[] = {
        {"foundations in acceptance order",
         false,
         false,
         {{0, "127.0.0.2", nullptr}, {0, "127.0.0.3", nullptr}, {1, "192.0.2.1", "127.0.0.2"}, {3, "192.0.2.9", "192.0.2.1"}},
         {"0 127.0.0.2 0", "0 127.0.0.3 1", "1 192.0.2.1 2", "3 192.0.2.9 3"}},
        {"srflx once per address, never equal to its base",
         false,
         false,
         {{1, "192.0.2.1", "127.0.0.2"}, {1, "192.0.2.1", "127.0.0.3"}, {1, "127.0.0.2", "127.0.0.2"}, {1, "192.0.2.2", "127.0.0.3"}},
         {"1 192.0.2.1 0", "1 192.0.2.2 1"}},
        {"relay once per address",
         false,
         false,
         {{3, "192.0.2.9", "192.0.2.1"}, {3, "192.0.2.9", "192.0.2.2"}},
         {"3 192.0.2.9 0"}},
        {"turn only",
         true,
         false,
         {{0, "127.0.0.2", nullptr}, {1, "192.0.2.1", "127.0.0.2"}, {4, "127.0.0.2", nullptr}, {3, "192.0.2.9", "192.0.2.1"}},
         {"3 192.0.2.9 0"}},
        {"no host",
         false,
         true,
         {{0, "127.0.0.2", nullptr}, {4, "127.0.0.2", nullptr}, {12, "127.0.0.2", nullptr}, {1, "192.0.2.1", "127.0.0.2"},
          {3, "192.0.2.9", "192.0.2.1"}},
         {"1 192.0.2.1 0", "3 192.0.2.9 1"}},
    };
    for (const CandidateCase& c : cases) {
        LocalCandidates candidates;
        MediaIceConfig ice;
        for (const Gathered& g : c.gathered) {
            IceCandidate* ic = new IceCandidate();
            ic->type = g.type;
            ic->addr = str_dup(g.addr);
            ic->r_addr = str_dup(g.related);
            ic->foundation = str_dup("x");
            if (!candidates.Add(ic, &ice, c.turnOnly, c.iceNoHost)) delete ic;
        }
        std::vector<std::string> got;
        for (IceCandidate* ic = ice.candidates.first; ic; ic = ic->next)
            got.push_back(std::to_string(ic->type) + " " + ic->addr + " " + ic->foundation);
        EXPECT_EQ(got, c.accepted) << c.name;
        EXPECT_EQ(ice.count, (int)c.accepted.size()) << c.name;
        ice.Destroy();
    }
}

TEST(LocalCandidates, TenAddressesAtMostAndResetRestarts)
{
    LocalCandidates candidates;
    MediaIceConfig ice;
    for (int i = 0; i < 12; i++) {
        IceCandidate* ic = new IceCandidate();
        ic->type = ICE_CANDIDATE_RELAY;
        ic->addr = str_dup(("192.0.2." + std::to_string(i)).c_str());
        if (!candidates.Add(ic, &ice, false, false)) delete ic;
    }
    EXPECT_EQ(ice.count, 10);
    candidates.Reset();
    IceCandidate* again = new IceCandidate();
    again->type = ICE_CANDIDATE_RELAY;
    again->addr = str_dup("192.0.2.0");
    ASSERT_TRUE(candidates.Add(again, &ice, false, false));
    EXPECT_STREQ(again->foundation, "0");
    ice.Destroy();
}

TEST(LocalCodecs, Lines)
{
    RecordingMediaUser coders;
    vstd::list<CodecAssignments> assignments;
    assignments.push_back(new CodecAssignments(22, 9));
    assignments.push_back(new CodecAssignments(129, 96));
    assignments.push_back(new CodecAssignments(22, 100)); // the first of a coder counts
    const struct {
        int mediaType;
        bool recordRtpStream;
        std::vector<std::string> lines; // "coder number pt recv"
    } cases[] = {
        {0, false, {"26 0 0 0", "22 1 9 0", "25 2 0 0", "1 3 0 0", "2 4 0 0"}},
        {0, true, {"1 3 0 0"}},
        {1, true, {"129 0 96 0", "128 1 0 0"}},
        {2, false, {"129 0 96 0", "128 1 0 0"}},
        {3, false, {"192 0 0 1024", "193 1 0 1024", "194 2 0 1024"}},
        {7, false, {}},
    };
    for (auto& c : cases) {
        MediaConfig local;
        AppendLocalCodecs(&local, &coders, {ToMediaType(c.mediaType), c.recordRtpStream, &assignments, "127.0.0.2", 4000});
        std::vector<std::string> got;
        for (Codec* k = local.codecs.first; k; k = k->next) {
            got.push_back(std::to_string(k->coder) + " " + std::to_string(k->number) + " " + std::to_string(k->pt) +
                          " " + std::to_string(k->recv));
            EXPECT_STREQ(k->addr, "127.0.0.2");
            EXPECT_EQ(k->port, 4000);
            EXPECT_EQ(k->mcAddr, nullptr);
            EXPECT_EQ(k->xmit | k->rate | k->flags | k->mcPort, 0);
        }
        EXPECT_EQ(got, c.lines) << "media type " << c.mediaType << " record " << c.recordRtpStream;
        local.Destroy();
    }
    MediaConfig none;
    AppendLocalCodecs(&none, &coders, {MediaType::Audio, false, nullptr, nullptr, 0});
    EXPECT_EQ(none.codecs.first->pt, 0);
    none.Destroy();
    while (assignments.first) delete assignments.first;
}

} // namespace
