#pragma once
// The agent with a passive TCP host candidate: a listener on the candidate's port, the one
// connection the peer's active candidate opens, and STUN framed on it as RFC 4571 has it (a
// two-byte length before each message). Checks to the peer's address go over that connection
// once it is there and are dropped before (the agent sends them again each round).
#include <string>

#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/interop/media/ice/loop_ice.h"

class LoopIceTcp : public LoopIce {
public:
    LoopIceTcp(IoMux* mux, const char* addr, const char* usr, const char* pwd) : LoopIce(mux, addr, usr, pwd)
    {
        listener = tcpProvider.CreateSocket(mux, this, &testLog, false, nullptr);
        listener->Bind(addr, 0);
        listener->Listen();
    }
    ~LoopIceTcp() override
    {
        delete listener;
        delete connection;
    }

    bool Ready() const override { return bound && tcpBound; }
    void GatherHost() override { Gather(4, tcpPort); }
    void CloseAll() override
    {
        Close();
        listener->Shutdown();
        if (connection) connection->Shutdown();
    }
    bool AllClosed() const override { return closed && shut == (connection ? 2 : 1); }

    u16 tcpPort = 0;
    bool tcpBound = false;
    int framesIn = 0;

protected:
    ISocket* iceTcpSocket() override { return connection; }
    void iceSendto(ISocket* s, const byte* data, int len, const byte addr[16], u16 toPort, bool viaTurn) override
    {
        if (s != connection && memcmp(addr, peer, 16)) {
            LoopIce::iceSendto(s, data, len, addr, toPort, viaTurn);
            return;
        }
        conflictsSent += roleConflict(data, (size_t)len);
        if (!connection || len > 0xFFFF) return;
        std::string frame = {(char)(len >> 8), (char)len};
        frame.append((const char*)data, (size_t)len);
        connection->Send(frame.data(), frame.size());
    }
    void SocketBindResult(ISocket* s, const char* a, u16 localPort) override
    {
        if (s != listener) return LoopIce::SocketBindResult(s, a, localPort);
        tcpPort = localPort;
        tcpBound = true;
    }
    void SocketListenResult(ISocket*, const char* remoteAddr, u16 remotePort) override
    {
        if (connection) {
            listener->Accept(nullptr);
            return;
        }
        memcpy(peer, IceAddr(remoteAddr).b, 16);
        peerPort = remotePort;
        listener->Accept(this);
    }
    void SocketAcceptComplete(ISocket* s) override
    {
        connection = s;
        connection->Recv(chunk, sizeof(chunk), true);
    }
    void SocketRecvResult(ISocket* s, void* buf, size_t len) override
    {
        stream.append((const char*)buf, len);
        while (stream.size() >= 2) {
            size_t n = (size_t)((byte)stream[0] << 8 | (byte)stream[1]);
            if (stream.size() < 2 + n) break;
            std::string frame = stream.substr(2, n);
            stream.erase(0, 2 + n);
            framesIn++;
            iceStunRecv(connection, peer, peerPort, tcpPort, localAddr, (byte*)frame.data(), (int)frame.size(), 0);
        }
        if (!closed) connection->Recv(chunk, sizeof(chunk), true);
    }
    void SocketShutdown(ISocket* s, shutdownReason r) override
    {
        if (s == listener || s == connection) shut++;
        else LoopIce::SocketShutdown(s, r);
    }

    TCPSocketProvider tcpProvider;  // makes the accepted connection's socket
    ISocket* listener = nullptr;
    ISocket* connection = nullptr;
    byte peer[16] = {};
    u16 peerPort = 0;
    int shut = 0;
    std::string stream;
    byte chunk[2048];
};
