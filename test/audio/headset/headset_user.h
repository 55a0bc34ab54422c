#pragma once
// A recording user of a headset provider: the keys it reports (core thread), the EventsPending
// calls (any thread) and its close, relayed TCP calls.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "audio/headset/headset_provider.h"

class RecordingHeadsetUser : public UHeadsetProvider {
public:
    void HookKeyReceived(const char* deviceName, u8 key) override { keys.emplace_back(deviceName, key); }
    void CloseHeadsetProviderComplete(IHeadsetProvider* p) override { closed.push_back(p); }
    void EventsPending(IHeadsetProvider*, bool delayed) override { (delayed ? delayedEvents : events)++; }
    void TcpSocketConnect(IHeadsetProvider*, HeadsetAddress address, u16 p) override
    {
        connectAddress = address;
        port = p;
        connects++;
    }
    void TcpSocketSend(IHeadsetProvider*, const void* data, size_t len) override
    {
        sent.emplace_back((const char*)data, len);
    }
    void TcpSocketShutdown(IHeadsetProvider*) override { shutdowns++; }

    std::vector<std::pair<std::string, u8>> keys;
    std::vector<IHeadsetProvider*> closed;
    std::atomic<int> events{0};
    std::atomic<int> delayedEvents{0};
    HeadsetAddress connectAddress = {};
    u16 port = 0;
    int connects = 0;
    int shutdowns = 0;
    std::vector<std::string> sent;
};
