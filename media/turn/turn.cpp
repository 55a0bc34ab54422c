#include "media/turn/turn.h"

#include <openssl/crypto.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/turn_message.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux_clock.h"
#include "sdk/common/text/str_dup.h"

namespace {

constexpr StateTable<TurnState> turnStates = {
    {TurnState::Idle, "Idle", {TurnState::Allocating, TurnState::TcpConnecting}},
    {TurnState::Allocating,
     "Allocating",
     {TurnState::AllocateRepeating, TurnState::Authorizing, TurnState::Allocated, TurnState::Idle}},
    {TurnState::AllocateRepeating,
     "AllocateRepeating",
     {TurnState::Allocating, TurnState::Authorizing, TurnState::Allocated, TurnState::Idle}},
    {TurnState::Authorizing,
     "Authorizing",
     {TurnState::Allocating, TurnState::Allocated, TurnState::Releasing, TurnState::Idle}},
    {TurnState::Allocated, "Allocated", {TurnState::Binding, TurnState::Releasing, TurnState::Idle}},
    {TurnState::Bound, "Bound", {TurnState::Refreshing, TurnState::Releasing, TurnState::Idle}},
    {TurnState::Refreshing,
     "Refreshing",
     {TurnState::Binding, TurnState::RefreshPending, TurnState::Releasing, TurnState::Idle}},
    {TurnState::Binding, "Binding", {TurnState::Bound, TurnState::Releasing, TurnState::Idle}},
    {TurnState::RefreshPending, "RefreshPending", {TurnState::Bound, TurnState::Releasing, TurnState::Idle}},
    {TurnState::Releasing, "Releasing", {TurnState::Idle}},
    {TurnState::TcpConnecting, "TcpConnecting", {TurnState::Allocating, TurnState::Idle}},
};

// The lifetime the Allocate would ask for; no request flag ever sends it.
constexpr u32 allocateLifetime = 600;

// The reports posted to the user: the kind in the low byte, a failure's error above it.
enum : unsigned {
    reportAllocated = 1,
    reportReleased = 2,
    reportFailed = 3,
    reportServerCode = 0x80,
};

const char* failureText(int error)
{
    switch (error) {
    case TURN_FAILED_NOT_REACHED: return "Server not reached";
    case TURN_FAILED_ALLOCATION: return "Allocation failed";
    case TURN_FAILED_ALLOCATE_NO_CODE: return "Abnormal release after allocation";
    case TURN_FAILED_REFRESH_NO_CODE: return "Abnormal release after refresh";
    case TURN_FAILED_SHUTDOWN: return "Abnormal shutdown";
    }
    return "";
}

} // namespace

void TurnUser::SetTurnCredentials(const char* user, const char* password)
{
    if (turnPassword) OPENSSL_cleanse(turnPassword, strlen(turnPassword));
    free(turnUsername);
    free(turnPassword);
    turnUsername = str_dup(user);
    turnPassword = str_dup(password);
}

TurnUser::~TurnUser()
{
    SetTurnCredentials(nullptr, nullptr);
}

Turn::Turn(IoMux* loop, IInstanceLog* log, TurnUser* user, void* context, byte index)
    : log(log), loop(loop), user(user), context(context), clock(IoMuxSystemClock()), index(index),
      state(turnStates, TurnState::Idle, {"TURN", this, log, TURN_LOG_FLAG}),
      posts(loop, this, {"TURN", this, log, TURN_LOG_FLAG})
{
    peers.reserve(peerCapacity);
}

Turn::~Turn()
{
    Log("TURN::~TURN(%p) sendData=%p peerCount=%zu peersAllocated=%zu", this,
        queued.empty() ? nullptr : (void*)queued.data(), peers.size(), peerCapacity);
    free(realm);
    free(nonce);
}

void Turn::Log(const char* fmt, ...) const
{
    if (!log || !(log->logFlags & TURN_LOG_FLAG) || !theDebug) return;
    va_list args;
    va_start(args, fmt);
    theDebug->InstanceVPrintf(log->GetAppName(), log->GetAppDomain(), fmt, args, 0);
    va_end(args);
}

u64 Turn::Now() const
{
    long s = 0, ms = 0;
    clock->Sample(&s, &ms);
    return (u64)s * 1000 + (u64)ms;
}

bool Turn::Slow() const
{
    return flags & TURN_FLAG_SLOW;
}

void Turn::NewTransaction()
{
    StunNewTransactionId(transaction);
}

byte* Turn::BuildAllocate(bool credentials, int* len)
{
    return TurnBuildAllocateRequest(transaction, user->TurnUsername(), credentials ? user->TurnPassword() : nullptr,
                                    realm, nonce, flags, allocateLifetime, reservationToken, len);
}

byte* Turn::BuildRefresh(bool release, int* len)
{
    return TurnBuildRefreshRequest(transaction, user->TurnUsername(), user->TurnPassword(), realm, nonce,
                                   release ? TURN_FLAG_LIFETIME : 0, 0, len);
}

byte* Turn::BuildChannelBind(size_t entry, int* len)
{
    return TurnBuildChannelBindRequest(transaction, user->TurnUsername(), user->TurnPassword(), realm, nonce,
                                       (u16)(TURN_FIRST_CHANNEL + entry), peers[entry].address, peers[entry].port,
                                       len);
}

void Turn::Send(byte* msg, int len, bool twice)
{
    // Credentials too long for any message: nothing to send, the timer's retries run out.
    if (!msg) return;
    user->TurnSend(context, msg, len);
    if (twice && !tcp) user->TurnSend(context, msg, len);
    free(msg);
}

void Turn::TimerStart(unsigned ms)
{
    user->TurnTimerStart(context, ms);
}

void Turn::startAllocation(u32 allocationFlags)
{
    if (!state.In(TurnState::Idle, TurnState::Allocating, TurnState::TcpConnecting)) return;
    // A repeated start keeps the transaction of the Allocate already sent.
    if (!state.Is(TurnState::Allocating)) NewTransaction();
    flags = allocationFlags;
    redirects = 0;
    portMoves = 0;
    SendFirstAllocate("startAllocation");
}

void Turn::SendFirstAllocate(const char* where)
{
    if (!state.Is(TurnState::Allocating)) state.Move(TurnState::Allocating);
    retries = 0;
    int len = 0;
    byte* m = BuildAllocate(false, &len);
    Log("TURN(%p,%d,%d)::%s %s len=%d", this, 0, tcp, where, m ? TurnMessageName(m) : "", len);
    Send(m, len, true);
    TimerStart(shortTick);
}

void Turn::turnTcpConnecting()
{
    tcp = true;
    if (!state.Is(TurnState::Idle)) return;
    Log("TURN(%p)::turnTcpConnecting", this);
    state.Move(TurnState::TcpConnecting);
    retries = 0;
    TimerStart(Slow() ? 1900 : 400);
}

void Turn::turnTcpShutdown()
{
    if (state.Is(TurnState::Idle)) return;
    if (state.Is(TurnState::Releasing)) {
        clearAllocation();
        return;
    }
    Log("TURN(%p)::turnTcpShutdown", this);
    clearAllocation();
    ReportFailed(TURN_FAILED_SHUTDOWN, false);
}

bool Turn::isActive() const
{
    return state.In(TurnState::Allocating, TurnState::AllocateRepeating, TurnState::Authorizing,
                    TurnState::TcpConnecting);
}

void Turn::releaseAllocation()
{
    if (theDebug) theDebug->Printf("Turn(%p)::releaseAllocation state=%s", (void*)this, state.Name());
    // No allocation can exist yet: the server has not been asked with credentials.
    if (state.In(TurnState::Allocating, TurnState::AllocateRepeating, TurnState::TcpConnecting)) {
        Log("TURN(%p)::releaseAllocation release early", this);
        clearAllocation();
        return;
    }
    if (state.In(TurnState::Idle, TurnState::Releasing)) return;
    NewTransaction();
    state.Move(TurnState::Releasing);
    retries = 0;
    int len = 0;
    byte* m = BuildRefresh(true, &len);
    Log("TURN(%p)::releaseAllocation msg=%s", this, m ? TurnMessageName(m) : "");
    Send(m, len, true);
    TimerStart(shortTick);
}

void Turn::clearAllocation()
{
    if (state.Is(TurnState::Idle)) return;
    state.Move(TurnState::Idle);
    retries = 0;
    peers.clear();
    memset(relayedAddress, 0, sizeof(relayedAddress));
    relayedPort = 0;
    queued.clear();
    user->TurnTimerStop(context);
    posts.Post(reportReleased);
}

void Turn::ReportAllocated()
{
    posts.Post(reportAllocated);
}

void Turn::ReportFailed(int error, bool serverCode)
{
    posts.Post(reportFailed | (serverCode ? (unsigned)reportServerCode : 0u) | (unsigned)error << 8);
}

void Turn::PostedCall(unsigned call)
{
    switch (call & 0x7F) {
    case reportAllocated: user->TurnAllocated(context); break;
    case reportReleased: user->TurnReleased(context); break;
    case reportFailed: {
        int error = (int)(call >> 8);
        user->turnFailed(context, error, call & reportServerCode ? TurnErrorText(error) : failureText(error));
        break;
    }
    }
}

void Turn::AllocationFailed()
{
    releaseAllocation();
    Log("TURN(%p)::TimerOnTimeout allocation failed", this);
    ReportFailed(TURN_FAILED_ALLOCATION, false);
}

void Turn::TimerOnTimeout()
{
    Log("TURN(%p)::TimerOnTimeout", this);
    // A late expiry after the allocation ended.
    if (state.Is(TurnState::Idle)) return;
    if (state.Is(TurnState::TcpConnecting)) {
        Log("TURN(%p)::TimerOnTimeout TURN TCP failed no connect", this);
        clearAllocation();
        ReportFailed(TURN_FAILED_NOT_REACHED, false);
        return;
    }
    if (state.Is(TurnState::Allocating)) state.Move(TurnState::AllocateRepeating);
    if (retries >= (Slow() ? 25 : 10)) {
        if (!state.Is(TurnState::Releasing)) return AllocationFailed();
        Log("TURN(%p)::TimerOnTimeout release after timeout", this);
        clearAllocation();
        return;
    }
    if (state.In(TurnState::AllocateRepeating, TurnState::Authorizing) && retries >= (Slow() ? 19 : 4))
        return AllocationFailed();
    retries++;
    SendTimerRequests();
    if (state.In(TurnState::Refreshing, TurnState::Binding)) SendPendingBindings();
    if (state.Is(TurnState::Allocated)) {
        retries = 0;
        TimerStart(refreshTick);
    }
    else if (state.In(TurnState::Refreshing, TurnState::Binding, TurnState::RefreshPending) && retries >= 10) {
        retries = 0;
        TimerStart(refreshTick);
    }
    else {
        TimerStart(shortTick);
    }
}

void Turn::SendTimerRequests()
{
    byte* m = nullptr;
    int len = 0;
    switch (state.Get()) {
    case TurnState::AllocateRepeating: m = BuildAllocate(false, &len); break;
    case TurnState::Authorizing: m = BuildAllocate(true, &len); break;
    case TurnState::Releasing: m = BuildRefresh(true, &len); break;
    case TurnState::Bound: {
        // A refresh cycle: the Refresh, and a ChannelBind again for every bound peer.
        state.Move(TurnState::Refreshing);
        retries = 0;
        u64 now = Now();
        for (TurnPeer& p : peers) {
            if (p.stamp <= now) p.stamp = now;
            if (p.binding == TurnBinding::Bound) p.binding = TurnBinding::NotBound;
        }
        m = BuildRefresh(false, &len);
        break;
    }
    case TurnState::Allocated:
    case TurnState::Refreshing:
    case TurnState::RefreshPending: m = BuildRefresh(false, &len); break;
    default: return;
    }
    if (m) Log("TURN(%p)::TimerOnTimeout %s after timeout len=%d", this, TurnMessageName(m), len);
    Send(m, len, false);
}

void Turn::SendPendingBindings()
{
    for (size_t i = 0; i < peers.size(); i++)
        if (peers[i].binding == TurnBinding::NotBound) SendChannelBind(i, false, "TimerOnTimeout after timeout");
}
