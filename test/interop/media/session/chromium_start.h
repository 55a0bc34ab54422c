#pragma once
// Headless Chromium as the far end of a call (chromium_peer.py beside this file), once its page
// is loaded; firstRequest (if any) goes to it then. Without a script the page echoes every data
// channel message; a script (a path) is loaded into the page instead and answers on its own.
// Null, with a test failure, when it did not start. extra: more arguments of the script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test/interop/media/session/aiortc_peer.h"
#include "test/test_paths.h"

inline AiortcPeer* StartChromium(const std::string& firstRequest, const std::string& script = "",
                                 const std::vector<std::string>& extra = {})
{
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(HublioSourceDir()) + "/test/interop/media/session/chromium_peer.py"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (script.empty()) argv.push_back("--echo");
    else argv.insert(argv.end(), {"--script", script});
    std::unique_ptr<AiortcPeer> p(new AiortcPeer(argv));
    AiortcEvent e;
    if (!p->Wait("", &e, 90000) || e["ev"] != "ready") {
        ADD_FAILURE() << "chromium did not start: " << e["what"];
        return nullptr;
    }
    if (!firstRequest.empty()) p->Request(firstRequest);
    return p.release();
}
