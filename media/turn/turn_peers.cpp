// The peer table, its channel numbers and the data sent as ChannelData.
#include <cstdlib>
#include <cstring>

#include "media/stun/turn_message.h"
#include "media/turn/turn.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

// Channel numbers end at 0x7FFF: above it the first byte reads as neither STUN nor ChannelData.
constexpr size_t maxPeers = 0x8000 - TURN_FIRST_CHANNEL;

bool samePeer(const TurnPeer& p, const byte* address, u16 port)
{
    return p.port == port && memcmp(p.address, address, 16) == 0;
}

} // namespace

void Turn::resetPeers()
{
    for (TurnPeer& p : peers) p.binding = TurnBinding::Free;
    // No binding is awaited any more.
    BindingAnswered();
}

bool Turn::bind(const byte* address, u16 port)
{
    if (!state.In(TurnState::Allocated, TurnState::Bound, TurnState::Refreshing, TurnState::Binding,
                  TurnState::RefreshPending)) {
        Log("TURN(%p)::bind failed %s", this, state.Name());
        return false;
    }
    u16 channel = channelBind(address, port);
    if (!channel) return false;
    lastBound = channel - TURN_FIRST_CHANNEL;
    for (size_t i = 0; i < peers.size(); i++)
        if (i != lastBound && peers[i].binding != TurnBinding::Free) peers[i].binding = TurnBinding::NotBound;
    if (state.Is(TurnState::Allocated)) {
        // The next tick sends the ChannelBinds of the entries not bound.
        state.Move(TurnState::Binding);
        retries = 0;
        TimerStart(shortTick);
    }
    return true;
}

u16 Turn::channelBind(const byte* address, u16 port)
{
    // Without an allocation a ChannelBind would fail and mark its peer for good.
    if (state.In(TurnState::Idle, TurnState::Allocating, TurnState::AllocateRepeating, TurnState::Authorizing,
                 TurnState::Releasing, TurnState::TcpConnecting))
        return 0;
    for (size_t i = 0; i < peers.size(); i++) {
        TurnPeer& p = peers[i];
        if (!samePeer(p, address, port)) continue;
        if (p.binding == TurnBinding::NotBound || p.binding == TurnBinding::Free) {
            p.binding = TurnBinding::NotBound;
            SendChannelBind(i, true, "channelBind");
        }
        return (u16)(TURN_FIRST_CHANNEL + i);
    }
    u64 now = Now();
    size_t entry = 0;
    while (entry < peers.size() && !(peers[entry].binding == TurnBinding::Free && peers[entry].stamp <= now)) entry++;
    if (entry == peers.size()) {
        if (peers.size() == maxPeers) {
            Log("TURN(%p)::channelBind no channel left", this);
            return 0;
        }
        if (peers.size() == peerCapacity) {
            peerCapacity *= 2;
            peers.reserve(peerCapacity);
        }
        peers.push_back({});
    }
    TurnPeer& p = peers[entry];
    memcpy(p.address, address, 16);
    p.port = port;
    p.binding = TurnBinding::NotBound;
    p.stamp = now;
    SendChannelBind(entry, true, "channelBind");
    return (u16)(TURN_FIRST_CHANNEL + entry);
}

void Turn::SendChannelBind(size_t entry, bool twice, const char* where)
{
    int len = 0;
    byte* m = BuildChannelBind(entry, &len);
    char peer[64];
    str::ip_to_text(peer, sizeof(peer), peers[entry].address, false);
    Log("TURN(%p,%zu)::%s %s len=%d addr=(%s:%d) ch=0x%zx", this, peerCapacity, where,
        m ? TurnMessageName(m) : "", len, peer, peers[entry].port, TURN_FIRST_CHANNEL + entry);
    Send(m, len, twice);
}

void Turn::stunSend(const byte* data, int len, const byte* address, u16 port)
{
    if (len < 0 || (!data && len > 0)) return;
    if (state.Is(TurnState::Bound)) return SendData(data, len, address, port);
    Log("TURN(%p)::stunSend %d state %s port %d relayedPort=%d", this, len, state.Name(), port, relayedPort);
    // Until the allocation exists the latest message waits for it.
    if (state.In(TurnState::Allocating, TurnState::AllocateRepeating, TurnState::Authorizing)) {
        queued.assign(data, data + len);
        memcpy(queuedAddress, address, 16);
        queuedPort = port;
    }
    else if (state.In(TurnState::Idle, TurnState::Releasing, TurnState::TcpConnecting)) {
        if (!queued.empty() && queued.size() == (size_t)len && memcmp(queued.data(), data, (size_t)len) == 0)
            queued.clear();
    }
    else {
        SendData(data, len, address, port);
    }
}

void Turn::SendQueued()
{
    // It stays queued: a later stunSend of the same message while idle drops it.
    if (!queued.empty()) SendData(queued.data(), (int)queued.size(), queuedAddress, queuedPort);
}

void Turn::SendData(const byte* data, int len, const byte* address, u16 port)
{
    if (len > 0xFFFF) {
        Log("TURN(%p)::stunSend %d bytes do not fit ChannelData", this, len);
        return;
    }
    u16 channel = channelBind(address, port);
    if (!channel) return;
    // Over TCP the frame is padded to a multiple of 4; its length field counts the data only.
    frame.resize(4 + (size_t)len + 3);
    ByteWriter w(frame.data(), frame.size());
    if (!w.Write16(channel) || !w.Write16((u16)len) || !w.WriteBytes(data, (size_t)len) || (tcp && !w.Align(4)))
        return;
    user->TurnSend(context, frame.data(), (int)w.Offset());
}

int Turn::tcpFrameLength(const byte* buffer, int len)
{
    if (!buffer || len < 4) return 0;
    ByteReader r(buffer, (size_t)len);
    u8 first = 0;
    u16 length = 0;
    if (!r.Read8(&first) || !r.Skip(1) || !r.Read16(&length)) return 0;
    // Below 0x40 (0x80 and above included) a STUN message, else ChannelData.
    int frameLen = (i8)first < 0x40 ? 20 + length : 4 + ((length + 3) & ~3);
    return frameLen <= len ? frameLen : 0;
}
