// The answers of the server: Allocate, Refresh and ChannelBind responses.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "media/stun/turn_message.h"
#include "media/turn/turn.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/wire/byte_reader.h"

// Realm and nonce are read into copies, and the Allocate's addresses into fields of their own:
// a message that fails its integrity may have carried them before the check.
struct Turn::Answer {
    Answer(const char* realm, const char* nonce) : realm(str_dup(realm)), nonce(str_dup(nonce)) {}
    ~Answer()
    {
        free(realm);
        free(nonce);
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    bool Error() const { return flags & TURN_IS_ERROR; }
    // The server's code, or -1 when the answer had no ERROR-CODE.
    int Code() const { return flags & TURN_HAS_ERROR_CODE ? code : -1; }
    const char* CodeText() const { return TurnErrorText(code); }

    char* realm;
    char* nonce;
    u32 flags = 0;
    int code = 0;
    u32 lifetime = 0;
    byte relayed[16] = {};
    u16 relayedPort = 0;
    byte mapped[16] = {};
    u16 mappedPort = 0;
    byte token[8] = {};
    byte alternate[16] = {};
    u16 alternatePort = 0;
};

bool Turn::isTurnResponse(const byte* packet, int len) const
{
    if (state.Is(TurnState::Idle) || !packet || len < 4) return false;
    ByteReader r(packet, (size_t)len);
    u16 type = 0, length = 0;
    if (!r.Read16(&type) || !r.Read16(&length) || length != len - 20) return false;
    switch (type) {
    case 0x0103:
    case 0x0104:
    case 0x0109:
    case 0x0113:
    case 0x0114:
    case 0x0119: return true;
    }
    return false;
}

bool Turn::iceTurnRecv(ISocket*, const byte* remoteAddress, u16 remotePort, u16 localPort, const byte* localAddress,
                       const byte* packet, int len)
{
    if (!isTurnResponse(packet, len)) return false;
    static const byte none[16] = {};
    char local[64], remote[64];
    str::ip_to_text(local, sizeof(local), localAddress ? localAddress : none, false);
    str::ip_to_text(remote, sizeof(remote), remoteAddress ? remoteAddress : none, false);
    Log("TURN(%p,%s,%d)::iceStunRecv %s %s:%d <- %s:%d", this, state.Name(), tcp, TurnMessageName(packet), local,
        localPort, remote, remotePort);
    switch (GetBe16(packet) & ~0x0110) {
    case TURN_ALLOCATE_REQUEST: RecvAllocate(packet, len); break;
    case TURN_REFRESH_REQUEST: RecvRefresh(packet, len); break;
    case TURN_CHANNEL_BIND_REQUEST: RecvChannelBind(packet, len); break;
    }
    return true;
}

bool Turn::Acceptable(const Answer& a, bool ok, bool credentialed)
{
    // The readers take an answer without MESSAGE-INTEGRITY; a success answer to a request that
    // carried credentials must prove it knows them.
    return ok && (!credentialed || a.Error() || (a.flags & TURN_HAS_INTEGRITY));
}

void Turn::Adopt(Answer& a)
{
    std::swap(realm, a.realm);
    std::swap(nonce, a.nonce);
}

void Turn::RecvAllocate(const byte* packet, int len)
{
    Answer a(realm, nonce);
    bool ok = TurnReadAllocateResponse(const_cast<byte*>(packet), len, user->TurnUsername(), user->TurnPassword(),
                                       transaction, &a.realm, &a.nonce, &a.flags, &a.code, &a.lifetime, a.relayed,
                                       &a.relayedPort, a.mapped, &a.mappedPort, a.token, a.alternate,
                                       &a.alternatePort);
    if (a.relayedPort || a.mappedPort || a.alternatePort)
        Log("TURN(%p)::iceTurnRecv readAllocateResponse parsingOk=%d relayedPort=%d mappedPort=%d alternatePort=%d",
            this, ok, a.relayedPort, a.mappedPort, a.alternatePort);
    // Only the Allocates of the first two states go without credentials.
    bool credentialed = !state.In(TurnState::Allocating, TurnState::AllocateRepeating);
    if (!Acceptable(a, ok, credentialed)) {
        Log("TURN(%p)::iceTurnRecv %s parsing error flags %x parsing %d", this, TurnMessageName(packet), a.flags, ok);
        return;
    }
    Adopt(a);
    if (a.Error()) AllocateError(a);
    else AllocateSucceeded(a);
}

void Turn::AllocateSucceeded(Answer& a)
{
    Log("TURN(%p)::iceTurnRecv %s", this, "Allocate Response");
    if (state.In(TurnState::Allocating, TurnState::AllocateRepeating, TurnState::Authorizing)) {
        if (a.flags & TURN_HAS_RELAYED_ADDRESS) {
            memcpy(relayedAddress, a.relayed, 16);
            relayedPort = a.relayedPort;
        }
        if (a.flags & TURN_HAS_MAPPED_ADDRESS) {
            memcpy(mappedAddress, a.mapped, 16);
            mappedPort = a.mappedPort;
        }
        if (a.flags & TURN_HAS_RESERVATION_TOKEN) memcpy(reservationToken, a.token, 8);
        state.Move(TurnState::Allocated);
        SendQueued();
        ReportAllocated();
        retries = 0;
        TimerStart(refreshTick);
    }
    else if (state.Is(TurnState::RefreshPending)) {
        state.Move(TurnState::Bound);
        retries = 0;
        TimerStart(refreshTick);
    }
    else if (state.Is(TurnState::Releasing) && (a.flags & TURN_HAS_LIFETIME) && a.lifetime == 0) {
        Log("TURN(%p)::iceTurnRecv release after allocate", this);
        clearAllocation();
    }
}

void Turn::AllocateError(const Answer& a)
{
    int code = a.Code();
    bool firstAllocate = state.In(TurnState::Allocating, TurnState::AllocateRepeating);
    // A 300 is followed once: the plain Allocate again, which the channel may direct to the
    // alternate server. A server that keeps redirecting fails the allocation.
    bool redirect = firstAllocate && code == TURN_CODE(300) && redirects == 0;
    if (redirect || (firstAllocate && code == TURN_CODE(401))) {
        NewTransaction();
        int len = 0;
        byte* m;
        if (redirect) {
            redirects++;
            if (a.flags & TURN_HAS_ALTERNATE_SERVER) {
                memcpy(alternateAddress, a.alternate, 16);
                alternatePort = a.alternatePort;
            }
            char alt[64];
            str::ip_to_text(alt, sizeof(alt), alternateAddress, false);
            Log("TURN(%p)::iceTurnRecv Allocate Result (%s) alternate %s:%d", this, a.CodeText(), alt, alternatePort);
            m = BuildAllocate(false, &len);
        }
        else {
            Log("TURN(%p)::iceTurnRecv Allocate Result (%s): re-authorizing", this, a.CodeText());
            state.Move(TurnState::Authorizing);
            m = BuildAllocate(true, &len);
        }
        Log("TURN(%p)::iceTurnRecv Allocate Result after (%s) len %d", this, a.CodeText(), len);
        retries = 0;
        Send(m, len, true);
        TimerStart(shortTick);
        return;
    }
    if (code == TURN_CODE(438) && state.Is(TurnState::Authorizing)) {
        int len = 0;
        byte* m = BuildAllocate(true, &len);
        Log("TURN(%p)::iceTurnRecv Allocate Result after (%s) len %d", this, a.CodeText(), len);
        retries = 0;
        Send(m, len, true);
        TimerStart(shortTick);
        return;
    }
    // Once allocated no Allocate is pending: an error here answers a late copy of the one that
    // succeeded, and says nothing about the allocation.
    if (!firstAllocate && !state.Is(TurnState::Authorizing)) {
        Log("TURN(%p)::iceTurnRecv Allocate Result (%s) ignored in %s", this, a.CodeText(), state.Name());
        return;
    }
    if (code == TURN_CODE(437) && MoveLocalPort(a)) return;
    Log("TURN(%p)::iceTurnRecv release after allocate error %s", this, a.CodeText());
    clearAllocation();
    if (code < 0) ReportFailed(TURN_FAILED_ALLOCATE_NO_CODE, false);
    else ReportFailed(code, true);
}

// RFC 8656 7.3: a 437 means the server sees the client's 5-tuple in use (a reused local port
// whose earlier allocation still lives); the client should try three other client transport
// addresses before it gives up on the server.
bool Turn::MoveLocalPort(const Answer& a)
{
    constexpr int maxPortMoves = 3;
    if (portMoves >= maxPortMoves) {
        Log("TURN(%p)::iceTurnRecv Allocate Result (%s) after %d new local ports", this, a.CodeText(), portMoves);
        return false;
    }
    if (!user->TurnNewLocalPort(context)) return false;
    portMoves++;
    Log("TURN(%p)::iceTurnRecv Allocate Result (%s): again from a new local port (%d)", this, a.CodeText(),
        portMoves);
    NewTransaction();
    SendFirstAllocate("iceTurnRecv");
    return true;
}

void Turn::RecvRefresh(const byte* packet, int len)
{
    Answer a(realm, nonce);
    bool ok = TurnReadRefreshResponse(const_cast<byte*>(packet), len, user->TurnUsername(), user->TurnPassword(),
                                      transaction, &a.realm, &a.nonce, &a.flags, &a.code, &a.lifetime);
    if (!Acceptable(a, ok, true)) {
        Log("TURN(%p)::iceTurnRecv (msg=%s) parsing error", this, TurnMessageName(packet));
        return;
    }
    Adopt(a);
    int code = a.Code();
    if (a.Error()) {
        if (code == TURN_CODE(438) &&
            !state.In(TurnState::Allocating, TurnState::AllocateRepeating, TurnState::Authorizing)) {
            Log("TURN(%p)::iceTurnRecv (msg=Refresh Result) (error=%s)", this, a.CodeText());
            NewTransaction();
            int mlen = 0;
            byte* m = BuildRefresh(state.Is(TurnState::Releasing), &mlen);
            Log("TURN(%p)::iceTurnRecv (msg=Refresh Result) after (error=%s)", this, a.CodeText());
            retries = 0;
            Send(m, mlen, true);
            TimerStart(shortTick);
            return;
        }
        Log("TURN(%p)::iceTurnRecv release after refresh error (error=%s)", this, a.CodeText());
        clearAllocation();
        if (code < 0) ReportFailed(TURN_FAILED_REFRESH_NO_CODE, false);
        else ReportFailed(code, true);
        return;
    }
    Log("TURN(%p)::iceTurnRecv %s ok", this, TurnMessageName(packet));
    if (state.Is(TurnState::Refreshing)) {
        state.Move(TurnState::Binding);
    }
    else if (state.Is(TurnState::RefreshPending)) {
        state.Move(TurnState::Bound);
        retries = 0;
        TimerStart(shortTick);
    }
    else if (state.Is(TurnState::Releasing) && (a.flags & TURN_HAS_LIFETIME) && a.lifetime == 0) {
        Log("TURN(%p)::iceTurnRecv release normal", this);
        clearAllocation();
    }
}

void Turn::RecvChannelBind(const byte* packet, int len)
{
    Answer a(realm, nonce);
    u16 channel = 0;
    bool ok = TurnReadChannelBindResponse(const_cast<byte*>(packet), len, user->TurnUsername(), user->TurnPassword(),
                                          transaction, &a.realm, &a.nonce, &channel, &a.flags, &a.code);
    if (!Acceptable(a, ok, true)) {
        Log("TURN(%p)::iceTurnRecv (msg=%s) parsing error", this, TurnMessageName(packet));
        return;
    }
    if (channel < TURN_FIRST_CHANNEL || channel >= TURN_FIRST_CHANNEL + peers.size()) {
        Log("TURN(%p)::iceTurnRecv (msg=%s) bad channel", this, TurnMessageName(packet));
        return;
    }
    Adopt(a);
    size_t entry = channel - TURN_FIRST_CHANNEL;
    TurnPeer& peer = peers[entry];
    if (a.Error()) {
        Log("TURN(%p)::iceTurnRecv (msg=%s) (error=%s)", this, TurnMessageName(packet), a.CodeText());
        if (a.Code() != TURN_CODE(438)) {
            // A freed entry stays free. A refused binding is answered too: without this the
            // cycle would wait for it, and refresh the allocation no more.
            if (peer.binding != TurnBinding::Free) peer.binding = TurnBinding::Failed;
            BindingAnswered();
        }
        else if (state.In(TurnState::Refreshing, TurnState::Binding)) {
            NewTransaction();
            retries = 0;
            SendChannelBind(entry, true, "iceTurnRecv (msg=ChannelBind Result) after 438");
            TimerStart(shortTick);
        }
        return;
    }
    Log("TURN(%p)::iceTurnRecv (msg=%s) state=%s ch=%x (%x+%zx)", this, TurnMessageName(packet), state.Name(),
        channel, TURN_FIRST_CHANNEL, lastBound);
    // The server keeps the binding 601 s (with its 1 s of slack): no other peer takes the
    // channel number before then. A freed entry stays free.
    peer.stamp = Now() + 601000;
    if (peer.binding != TurnBinding::Free) peer.binding = TurnBinding::Bound;
    BindingAnswered();
}

void Turn::BindingAnswered()
{
    for (const TurnPeer& p : peers)
        if (p.binding == TurnBinding::NotBound) return;
    if (state.Is(TurnState::Binding)) {
        state.Move(TurnState::Bound);
        retries = 0;
        TimerStart(refreshTick);
    }
    else if (state.Is(TurnState::Refreshing)) {
        state.Move(TurnState::RefreshPending);
    }
}
