#pragma once
// The one result line of aiortc's peer script (the interop tests' aiortc_peer.py) in bench mode.
#include <string>
#include <vector>

#include "test/interop/media/session/aiortc_peer.h"

inline AiortcEvent AiortcBench(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = AiortcPeer::Command("127.0.0.4", false);
    argv.insert(argv.end(), args.begin(), args.end());
    PeerProcess script(argv);
    std::string line;
    AiortcEvent e;
    while (script.ReadLine(&line, 60000)) {
        e = AiortcPeer::Flatten(line);
        if (!e.empty()) break;
    }
    return e;
}
