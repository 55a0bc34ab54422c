#include <cstdio>

#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"

void ios_dsp::TcpSocketConnect(IHeadsetProvider* p, HeadsetAddress address, u16 port)
{
    relayProvider = p;
    reconnectTimer.Cancel();
    if (relaySocket) {
        // One connection at a time: the old one is shut, and deleted when its shutdown arrives.
        ISocket* old = relaySocket;
        relaySocket = nullptr;
        old->Shutdown();
    }
    if (!tcp) {
        ios_printf("%s TcpSocketConnect without a socket provider", "AUDIO");
        p->TcpSocketShutdown();
        return;
    }
    relaySocket = tcp->CreateSocket(mux, this, log, false, nullptr);
    const byte* a = address.bytes;
    char text[32];
    snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", a[12], a[13], a[14], a[15], port);
    relaySocket->Connect(text, nullptr);
    relaySocket->Recv(relayBuffer, sizeof(relayBuffer), true);
}

void ios_dsp::TcpSocketSend(IHeadsetProvider*, const void* data, size_t len)
{
    if (!relaySocket) {
        ios_printf("%s TcpSocketSend without a connection, %zu bytes dropped", "AUDIO", len);
        return;
    }
    relaySocket->Send(data, len);
}

void ios_dsp::TcpSocketShutdown(IHeadsetProvider* p)
{
    if (relaySocket) {
        relaySocket->Shutdown();
        return;
    }
    if (IHeadsetProvider* to = relayProvider ? relayProvider : p) to->TcpSocketShutdown();
}

void ios_dsp::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    if (socket != relaySocket) return;
    if (relayProvider) relayProvider->TcpSocketRecvResult(buf, len);
    // The provider may have shut or replaced the connection meanwhile.
    if (socket == relaySocket) relaySocket->Recv(relayBuffer, sizeof(relayBuffer), true);
}

void ios_dsp::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    bool current = socket == relaySocket;
    delete socket;
    if (!current) return;
    relaySocket = nullptr;
    if (closing) {
        if (relayProvider) relayProvider->TcpSocketShutdown();
    } else {
        reconnectTimer.Start(1000);
    }
}

void ios_dsp::TimerOnTimeout(ios_dsp_reconnect_timer*)
{
    if (!closing && relayProvider) relayProvider->TcpSocketShutdown();
}
