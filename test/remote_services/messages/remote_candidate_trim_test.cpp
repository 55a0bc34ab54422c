// The trimming of a local description's candidates before it crosses the link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media_config.h"
#include "remote_services/messages/remote_media_description.h"
#include "sdk/common/text/str_dup.h"

namespace {

struct Cand {
    const char* name;  // the foundation, to tell them apart
    int type;
    const char* addr;
    u16 rtp;
    const char* rAddr;
    u16 rRtp;
};

std::vector<std::string> Trim(const std::vector<Cand>& in)
{
    MediaIceConfig ice;
    for (const Cand& c : in) {
        IceCandidate* k = new IceCandidate();
        k->foundation = str_dup(c.name);
        k->type = c.type;
        k->addr = str_dup(c.addr);
        k->rtp = c.rtp;
        k->rtcp = (u16)(c.rtp + 1);
        k->r_addr = str_dup(c.rAddr);
        k->r_rtp = c.rRtp;
        k->r_rtcp = c.rRtp ? (u16)(c.rRtp + 1) : 0;
        ice.candidates.push_back(k);
    }
    ice.count = (int)in.size();
    RemoteTrimCandidates(&ice);
    EXPECT_EQ(ice.count, (int)in.size()) << "the reported count stays";
    std::vector<std::string> out;
    for (IceCandidate* k = ice.candidates.first; k; k = k->next) out.push_back(k->foundation);
    ice.Destroy();
    return out;
}

const int H = ICE_CANDIDATE_HOST, S = ICE_CANDIDATE_SRFLX, R = ICE_CANDIDATE_RELAY;

TEST(RemoteCandidateTrim, KeepsTheRelayPathsAndFillsWithHosts)
{
    struct Case {
        const char* what;
        std::vector<Cand> in;
        std::vector<std::string> want;
    } cases[] = {
        {"ten: all but loopback",
         {{"lo", H, "127.0.0.1", 1, nullptr, 0}, {"h1", H, "10.0.0.1", 1, nullptr, 0},
          {"h2", H, "10.0.0.2", 1, nullptr, 0}, {"s1", S, "1.1.1.1", 9, "10.0.0.1", 1},
          {"r1", R, "2.2.2.2", 9, "1.1.1.1", 9}, {"h3", H, "10.0.0.3", 1, nullptr, 0},
          {"h4", H, "10.0.0.4", 1, nullptr, 0}, {"h5", H, "10.0.0.5", 1, nullptr, 0},
          {"h6", H, "10.0.0.6", 1, nullptr, 0}, {"h7", H, "10.0.0.7", 1, nullptr, 0}},
         {"h1", "h2", "s1", "r1", "h3", "h4", "h5", "h6", "h7"}},
        // The first relay's related address and ports are those of h3 and s2: h3, s2 and the
        // relay first, then s1 with its host h1, then hosts in order up to ten; the second relay
        // and the last host go.
        {"twelve: 8 hosts, 2 server-reflexive, 2 relays",
         {{"h1", H, "10.0.0.1", 1000, nullptr, 0}, {"h2", H, "10.0.0.2", 1000, nullptr, 0},
          {"s1", S, "1.1.1.1", 2000, "10.0.0.1", 1000}, {"h3", H, "10.0.0.3", 1000, nullptr, 0},
          {"r1", R, "3.3.3.3", 4000, "10.0.0.3", 1000}, {"s2", S, "1.1.1.2", 2000, "10.0.0.3", 1000},
          {"h4", H, "10.0.0.4", 1000, nullptr, 0}, {"r2", R, "3.3.3.4", 4000, "10.0.0.4", 1000},
          {"h5", H, "10.0.0.5", 1000, nullptr, 0}, {"h6", H, "10.0.0.6", 1000, nullptr, 0},
          {"h7", H, "10.0.0.7", 1000, nullptr, 0}, {"h8", H, "10.0.0.8", 1000, nullptr, 0}},
         {"h3", "s2", "r1", "h1", "s1", "h2", "h4", "h5", "h6", "h7"}},
        {"eleven without relay: two server-reflexive with their hosts, then hosts",
         {{"s1", S, "1.1.1.1", 1, "10.0.0.9", 7}, {"h1", H, "10.0.0.1", 1, nullptr, 0},
          {"h2", H, "10.0.0.2", 1, nullptr, 0}, {"s2", S, "1.1.1.2", 1, "10.0.0.2", 1},
          {"s3", S, "1.1.1.3", 1, "10.0.0.3", 1}, {"h3", H, "10.0.0.3", 1, nullptr, 0},
          {"h4", H, "10.0.0.4", 1, nullptr, 0}, {"h5", H, "10.0.0.5", 1, nullptr, 0},
          {"h6", H, "10.0.0.6", 1, nullptr, 0}, {"h7", H, "10.0.0.7", 1, nullptr, 0},
          {"h8", H, "10.0.0.8", 1, nullptr, 0}},
         {"s1", "h2", "s2", "h1", "h3", "h4", "h5", "h6", "h7", "h8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.want) << c.what;
}

}  // namespace
