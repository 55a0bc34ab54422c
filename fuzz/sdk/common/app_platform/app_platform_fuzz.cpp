// The platform side of a service's connection on arbitrary bytes: every receive the service arms
// is filled from the input, headers and bodies alike, and whatever it does with them (starts,
// stops, log flags, certificates, the core's shutdown, a dropped link) must end cleanly once the
// link closes.
#include <cstdint>
#include <cstring>

#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/app_platform/recording_app_service.h"

namespace {

class FuzzSocket : public ISocket {
public:
    explicit FuzzSocket(USocket* user) : user(user) {}
    void Connect(const char* address, const char* serverName) override {}
    void Bind(const char* localAddr, u16 localPort) override {}
    void Listen() override {}
    void Accept(USocket* remoteUser) override {}
    void Shutdown() override { shutdown = true; }
    void Send(const void* buf, size_t len) override {}
    void Recv(void* buf, size_t len, bool recvPartial) override
    {
        recvBuf = buf;
        recvLen = len;
    }
    void SetUser(USocket* u, bool* accepted, char** address, char** serverName) override {}

    USocket* user;
    void* recvBuf = nullptr;
    size_t recvLen = 0;
    bool shutdown = false;
};

class FuzzProvider : public ISocketProvider {
public:
    ISocketContext* CreateSocketContext(IInstanceLog* log) override { return nullptr; }
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override
    {
        return socket = new FuzzSocket(user);
    }
    FuzzSocket* socket = nullptr;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IoMux* mux = IoMux::Create(false, 0, false);
    FuzzProvider provider;
    AppServiceArgs args;
    args.appServiceID = "fuzz";
    args.socketPath = "/nonexistent/fuzz";
    {
        RecordingAppService service(mux, &provider, &args);
        FuzzSocket* s = provider.socket;
        s->user->SocketConnectComplete(s);
        size_t at = 0;
        while (!s->shutdown && s->recvBuf && s->recvLen <= size - at) {
            void* buf = s->recvBuf;
            size_t len = s->recvLen;
            s->recvBuf = nullptr;
            memcpy(buf, data + at, len);
            at += len;
            s->user->SocketRecvResult(s, buf, len);
        }
        // The platform closes the link: the core shuts down and every instance stops.
        if (s->recvBuf) s->user->SocketRecvCanceled(s, s->recvBuf);
        s->user->SocketShutdown(s, SOCKET_SHUTDOWN_CLOSED_BY_PEER);
        if (service.FindInstance("a", "d")) __builtin_trap();
    }
    delete mux;
    return 0;
}
