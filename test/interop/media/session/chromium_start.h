#pragma once
// Headless Chromium as the far end of a call (chromium_peer.py beside this file), once its page
// is loaded; firstRequest (if any) goes to it then. Null, with a test failure, when it did not start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test/interop/media/session/aiortc_peer.h"
#include "test/test_paths.h"

inline AiortcPeer* StartChromium(const std::string& firstRequest)
{
    std::unique_ptr<AiortcPeer> p(new AiortcPeer(std::vector<std::string>{
        "/usr/bin/python3", std::string(HublioSourceDir()) + "/test/interop/media/session/chromium_peer.py", "--echo"}));
    AiortcEvent e;
    if (!p->Wait("", &e, 90000) || e["ev"] != "ready") {
        ADD_FAILURE() << "chromium did not start: " << e["what"];
        return nullptr;
    }
    if (!firstRequest.empty()) p->Request(firstRequest);
    return p.release();
}
