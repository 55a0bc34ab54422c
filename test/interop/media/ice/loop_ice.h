#pragma once
// An agent whose owner runs it on a real loop: one UDP socket for its checks, a loop timer, and
// the local address taken from the local-address stand-in (the simulated interface the test
// set up), never the machine's own.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "media/ice/ice.h"
#include "sdk/common/dns/network.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/text/str_ip.h"
#include "test/media/ice/ice_double.h"

// The first usable local address that the stand-in reports, "" when there is none.
inline std::string IceLocalAddress()
{
    std::string found;
    vstd::list<LocalAddr>* list = INetwork::GetLocalAddresses();
    for (LocalAddr* a = list->first; a && found.empty(); a = a->next)
        if (a->usable && !a->ipv6 && strcmp(a->addr, "127.0.0.1")) found = a->addr;
    LocalAddr::DeleteList(list);
    delete list;
    return found;
}

class LoopIce : protected IceLogHolder, public Ice, public USocket, public UTimer {
public:
    LoopIce(IoMux* mux, const char* addr, const char* usr, const char* pwd)
        : Ice(mux, &testLog, 1, 1), address(addr), user(usr), password(pwd), timer(mux, this)
    {
        socket = udpProvider.CreateSocket(mux, this, &testLog, false, nullptr);
        socket->Bind(address.c_str(), 0);
    }
    ~LoopIce() override { delete socket; }

    // After the bind: host gathering of the one address, no STUN server, no relay. A TCP host
    // candidate (hostType 4) comes without the registration candidate.
    void Gather(int hostType = 0, u16 hostPort = 0)
    {
        localAddrText = hostType ? nullptr : address.c_str();
        memcpy(localAddr, IceAddr(address.c_str()).b, 16);
        localRtpPort = hostPort ? hostPort : port;
        iceInitialize(false, nullptr, 0);
        iceHostAddr(localAddr, hostType);
        static const byte none[16] = {};
        GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
        iceRewriteCredentials(user.c_str(), password.c_str());
    }
    void Close()
    {
        timer.Cancel();
        socket->Shutdown();
    }
    // The same for every kind of owner: sockets ready, host gathering, close, closed.
    virtual bool Ready() const { return bound; }
    virtual void GatherHost() { Gather(); }
    virtual void CloseAll() { Close(); }
    virtual bool AllClosed() const { return closed; }

    std::string address, user, password;
    u16 port = 0;
    bool bound = false, initialized = false, concluded = false, closed = false;
    IceVerdict verdict = {};
    int requests = 0, requestsAfterConclusion = 0;
    int conflictsSent = 0, conflictsReceived = 0;
    // Requests that came while checking and left the agent without an answer of any kind.
    int unansweredChecks = 0;
    bool claim = true;
    // Called on the loop right after the bind, after gathering and after the verdict; when the
    // verdict came. afterRecv: after each received packet has been handled, before the next.
    std::function<void()> onBound, onInitialized, onConcluded, afterRecv;
    std::chrono::steady_clock::time_point concludedAt;

protected:
    static bool roleConflict(const byte* p, size_t len)
    {
        // An error response whose first attribute is ERROR-CODE 487, as the agent writes them.
        return len >= 28 && p[0] == 0x01 && p[1] == 0x11 && p[20] == 0 && p[21] == 9 && p[26] == 4 && p[27] == 87;
    }

    ISocket* iceRtpSocket() override { return socket; }
    ISocket* iceRtcpSocket() override { return nullptr; }
    ISocket* iceTcpSocket() override { return nullptr; }
    ISocket* iceMediaRtpSocket() override { return socket; }
    ISocket* iceMediaRtcpSocket() override { return nullptr; }
    ISocket* iceMediaTcpSocket() override { return nullptr; }
    ISocket* iceTurnRtpSocket() override { return nullptr; }
    ISocket* iceTurnRtcpSocket() override { return nullptr; }
    void iceTimerStart(unsigned ms) override { timer.Start(ms); }
    void iceTimerStop() override { timer.Cancel(); }
    void iceInitialized(const IceCandidateRecord*) override
    {
        initialized = true;
        if (onInitialized) onInitialized();
    }
    bool iceAddCandidate(int, const byte*, u16, u16, const byte*, u16, u16, u32, u32) override { return true; }
    void IceConnected(const byte l[16], u16 lRtp, u16 lRtcp, u16 rRtp, const byte r[16], u16 rRtcp, bool viaTurn,
                      const byte*, int, bool isControlling) override
    {
        verdict = {{}, {}, lRtp, lRtcp, rRtp, rRtcp, viaTurn, isControlling};
        memcpy(verdict.local.b, l, 16);
        memcpy(verdict.remote.b, r, 16);
        concluded = true;
        concludedAt = std::chrono::steady_clock::now();
        if (onConcluded) onConcluded();
    }
    void iceSendto(ISocket* s, const byte* data, int len, const byte addr[16], u16 toPort, bool) override
    {
        conflictsSent += roleConflict(data, (size_t)len);
        answers += len > 1 && data[0] == 0x01 && (data[1] == 0x01 || data[1] == 0x11);
        if (s && !closed) s->SendTo(data, (size_t)len, addr, toPort);
    }
    bool iceClaimNomination() override { return claim; }
    void IceRemoteMoved(const byte*, u16) override {}

    void TimerOnTimeout(ITimer*) override { iceTimeout(); }
    void SocketBindResult(ISocket*, const char*, u16 localPort) override
    {
        port = localPort;
        bound = true;
        socket->Recv(buffer, sizeof(buffer), false);
        if (onBound) onBound();
    }
    void SocketRecvFromResult(ISocket* s, void* buf, size_t len, const byte* addr, u16 fromPort) override
    {
        conflictsReceived += roleConflict((const byte*)buf, len);
        bool request = len > 1 && ((byte*)buf)[0] == 0 && ((byte*)buf)[1] == 1;
        if (request) {
            requests++;
            requestsAfterConclusion += concluded;
        }
        bool checking = State() == IceState::Checking;
        int answered = answers;
        iceStunRecv(s, addr, fromPort, port, localAddr, (byte*)buf, (int)len, 0);
        unansweredChecks += request && checking && answers == answered;
        if (afterRecv) afterRecv();
        if (!closed) socket->Recv(buffer, sizeof(buffer), false);
    }
    void SocketRecvCanceled(ISocket*, void*) override {}
    void SocketShutdown(ISocket*, shutdownReason) override { closed = true; }

    int answers = 0;
    ITimer timer;
    UDPSocketProvider udpProvider;
    ISocket* socket = nullptr;
    byte buffer[1500];
};
