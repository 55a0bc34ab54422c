#pragma once
// An agent whose owner is the test: its sockets are identities, its timer a deadline on the
// test's clock, and what it sends, reports and gathers is recorded.
#include <cstring>
#include <string>
#include <vector>

#include "media/ice/ice.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/text/str_ip.h"

// A socket that is only an identity: the agent compares and passes it, never calls it.
class SocketIdentity : public ISocket {
public:
    void Connect(const char*, const char*) override {}
    void Bind(const char*, u16) override {}
    void Listen() override {}
    void Accept(USocket*) override {}
    void Shutdown() override {}
    void Send(const void*, size_t) override {}
    void Recv(void*, size_t, bool) override {}
    void SetUser(USocket*, bool*, char**, char**) override {}
};

inline str::ip_addr IceAddr(const char* text) { return str::text_to_ip(text, nullptr, nullptr); }

struct IceDatagram {
    ISocket* socket;
    std::vector<byte> data;
    str::ip_addr to;
    u16 port;
    bool viaTurn;
};

struct IceVerdict {
    str::ip_addr local, remote;
    u16 localRtp, localRtcp, remoteRtp, remoteRtcp;
    bool viaTurn, controlling;
    bool Failed() const
    {
        static const byte zero[16] = {};
        return !memcmp(local.b, zero, 16) && !memcmp(remote.b, zero, 16);
    }
};

struct IceAdded {
    int type;
    str::ip_addr base, addr;
    u16 baseRtp, baseRtcp, rtp, rtcp;
    u32 rtpPriority, rtcpPriority;
};

class IceTestLog : public IInstanceLog {
public:
    IceTestLog() { logFlags = ICE_LOG_FLAG; }
    const char* GetAppName() override { return "ice"; }
    const char* GetAppDomain() override { return ""; }
};

struct IceLogHolder {
    IceTestLog testLog;
};

class IceDouble : private IceLogHolder, public Ice {
public:
    IceDouble(IoMux* mux, const long* clock, const char* addr, u16 rtp, u16 rtcp)
        : Ice(mux, &testLog, 1, 1), clock(clock), addrText(addr)
    {
        localAddrText = addrText.c_str();
        memcpy(localAddr, IceAddr(addr).b, 16);
        localRtpPort = rtp;
        localRtcpPort = rtcp;
    }

    using Ice::iceNoHost;
    using Ice::localAddr;
    using Ice::localRtcpPort;
    using Ice::localRtpPort;
    using Ice::remoteRtcpMux;
    using Ice::stun;
    using Ice::stunSlow;
    using Ice::turnOnly;

    // Fires the timer when it is due on the test's clock.
    bool FireDue()
    {
        if (timerDue < 0 || timerDue > *clock) return false;
        timerDue = -1;
        iceTimeout();
        return true;
    }
    // No registration host candidate: only the interface's.
    void NoRegistration() { localAddrText = nullptr; }
    // Credentials and the candidates in a record the peer gets.
    void Credentials(const char* usr, const char* pwd) { iceRewriteCredentials(usr, pwd); }

    SocketIdentity rtpSocket, rtcpSocket, tcpSocket, mediaRtpSocket, mediaRtcpSocket, turnRtpSocket, turnRtcpSocket;
    bool haveSockets = true;
    bool acceptCandidates = true;
    bool claim = true;
    long timerDue = -1;
    std::vector<unsigned> timerStarts;
    std::vector<IceDatagram> out;
    std::vector<IceAdded> added;
    int initializedCalls = 0;
    bool initializedNull = false;
    int connectedCalls = 0;
    IceVerdict verdict = {};
    std::vector<IceVerdict> moves;
    std::vector<byte> verdictFingerprint;

protected:
    ISocket* iceRtpSocket() override { return haveSockets ? &rtpSocket : nullptr; }
    ISocket* iceRtcpSocket() override { return haveSockets ? &rtcpSocket : nullptr; }
    ISocket* iceTcpSocket() override { return &tcpSocket; }
    ISocket* iceMediaRtpSocket() override { return &mediaRtpSocket; }
    ISocket* iceMediaRtcpSocket() override { return &mediaRtcpSocket; }
    ISocket* iceMediaTcpSocket() override { return nullptr; }
    ISocket* iceTurnRtpSocket() override { return &turnRtpSocket; }
    ISocket* iceTurnRtcpSocket() override { return &turnRtcpSocket; }
    void iceTimerStart(unsigned ms) override
    {
        timerDue = *clock + (long)ms;
        timerStarts.push_back(ms);
    }
    void iceTimerStop() override { timerDue = -1; }
    void iceInitialized(const IceCandidateRecord* record) override
    {
        initializedCalls++;
        initializedNull = record == nullptr;
    }
    bool iceAddCandidate(int type, const byte baseAddr[16], u16 baseRtp, u16 baseRtcp, const byte addr[16], u16 rtp,
                         u16 rtcp, u32 rtpPriority, u32 rtcpPriority) override
    {
        IceAdded a = {type, {}, {}, baseRtp, baseRtcp, rtp, rtcp, rtpPriority, rtcpPriority};
        memcpy(a.base.b, baseAddr, 16);
        memcpy(a.addr.b, addr, 16);
        added.push_back(a);
        return acceptCandidates;
    }
    void IceConnected(const byte l[16], u16 lRtp, u16 lRtcp, u16 rRtp, const byte r[16], u16 rRtcp, bool viaTurn,
                      const byte* fingerprint, int fingerprintLen, bool isControlling) override
    {
        connectedCalls++;
        verdict = {{}, {}, lRtp, lRtcp, rRtp, rRtcp, viaTurn, isControlling};
        memcpy(verdict.local.b, l, 16);
        memcpy(verdict.remote.b, r, 16);
        verdictFingerprint.assign(fingerprint, fingerprint + (fingerprint ? fingerprintLen : 0));
    }
    void iceSendto(ISocket* socket, const byte* data, int len, const byte addr[16], u16 port, bool viaTurn) override
    {
        IceDatagram d = {socket, std::vector<byte>(data, data + len), {}, port, viaTurn};
        memcpy(d.to.b, addr, 16);
        out.push_back(d);
    }
    bool iceClaimNomination() override { return claim; }
    void IceRemoteMoved(const byte r[16], u16 rRtp) override
    {
        IceVerdict moved = verdict;
        memcpy(moved.remote.b, r, 16);
        moved.remoteRtp = rRtp;
        moves.push_back(moved);
    }

private:
    const long* clock;
    std::string addrText;
};
