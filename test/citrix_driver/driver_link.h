#pragma once
// The in-session client's link through the relay driver: its frames go in through the fake
// client host's write hook, one arrival each, and come back from what the driver writes; the
// session's arrival is its control text, which makes the driver link to hublioPlugin.
#include <string>
#include <vector>

#include "test/citrix_driver/fake_client_host.h"
#include "test/remote_services/call/call_link.h"
#include "test/remote_services/remote_test_frames.h"

class DriverLink : public ICallLink {
public:
    explicit DriverLink(FakeClientHost* host) : host(host) {}

    void Send(const void* frame, size_t len) override
    {
        const byte* p = static_cast<const byte*>(frame);
        host->Feed(std::vector<byte>(p, p + len));
    }
    void Receive(std::string* held) override
    {
        std::vector<byte> frame;
        while (host->NextFrame(&frame, 0)) held->append(frame.begin(), frame.end());
    }
    bool AnnounceSession() override
    {
        Bytes control = Frame(0, std::string("hublioServerConnected") + '\0');
        Send(control.data(), control.size());
        return true;
    }

private:
    FakeClientHost* host;
};
