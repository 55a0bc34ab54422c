#pragma once
// The aioice peer script and the line signalling with it: user fragment and password, one line
// per candidate, "end".
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "media/ice/ice.h"
#include "test/interop/media/ice/peer_process.h"
#include "test/media/ice/ice_double.h"
#include "test/test_paths.h"

inline std::vector<std::string> AioiceCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(HublioSourceDir()) + "/test/interop/media/ice/aioice_peer.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The peer's offer as the record the agent connects with.
inline bool ReadOffer(PeerProcess& peer, IceCandidateRecord* r)
{
    memset(r, 0, sizeof(*r));
    r->rtcpMux = 1;
    std::string line;
    if (!peer.ReadLine(&line, 10000)) return false;
    std::istringstream credentials(line);
    std::string usr, pwd;
    credentials >> usr >> pwd;
    snprintf(r->usr, sizeof(r->usr), "%s", usr.c_str());
    snprintf(r->pwd, sizeof(r->pwd), "%s", pwd.c_str());
    while (peer.ReadLine(&line, 10000)) {
        if (line == "end") return r->count > 0;
        std::istringstream c(line);
        std::string word, host, foundation;
        unsigned port = 0, priority = 0;
        c >> word >> host >> port >> priority >> foundation;
        if (word != "cand" || r->count >= ICE_MAX_CANDIDATES) continue;
        IceCandidateEntry& e = r->candidates[r->count++];
        memcpy(e.addr, IceAddr(host.c_str()).b, 16);
        e.rtpPort = (u16)port;
        e.rtpPriority = priority;
        e.type = 0;
        snprintf(e.foundation, sizeof(e.foundation), "%s", foundation.c_str());
    }
    return false;
}

inline void WriteOffer(PeerProcess& peer, const IceCandidateRecord& r)
{
    peer.WriteLine(std::string(r.usr) + " " + r.pwd);
    for (int i = 0; i < r.count; i++) {
        char host[64];
        str::ip_to_text(host, sizeof(host), r.candidates[i].addr, false);
        peer.WriteLine("cand " + std::string(host) + " " + std::to_string(r.candidates[i].rtpPort) + " " +
                       std::to_string(r.candidates[i].rtpPriority) + " " + std::to_string(i + 1));
    }
    peer.WriteLine("end");
}
