#pragma once
// The conference relay of the sharing service. Several sharing channels of one conference (one
// web-client context): every session a sharer sends on one of them is kept with its own screen
// buffer and offered, through a tile sender, as a session of the relay's own on every other
// channel of the conference; participants joining and leaving, control hand-over and the
// viewers' pointer and keyboard input travel between the sharer and the viewers. Info messages
// are retransmitted until acknowledged, 20 sends at most; DELETE_SESSION of forwarded sessions
// likewise. Every received message is checked against its layout first; a malformed one is
// dropped with a log line. Event-loop thread only.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/timer.h"

class IoMux;
class IInstanceLog;
class UScreenSink;
struct SharingSession;
struct ForwardingSession;

// What the relay needs of a sharing channel.
class IRelayChannel {
public:
    // The conference the channel belongs to.
    virtual const void* RelayContext() = 0;
    // The peer's display name from its AddParticipant; null before it or after RemParticipant.
    virtual const char* RelayRemoteParticipant() = 0;
    // One message to the channel's peer.
    virtual void RelaySend(const byte* data, size_t len, u32 tag) = 0;
    // The channel as the user of the tile senders that send on it.
    virtual UScreenSink* RelaySinkUser() = 0;
    // The channel passes messages with this forwarding id (plus 128) to the relay while marked.
    virtual void RelayMarkForwarding(u8 forwardingId, bool registered) = 0;

protected:
    ~IRelayChannel() = default;
};

// What the service's id counter gives while all 128 session ids are held.
constexpr int noSessionId = -1;

struct RelaySettings {
    unsigned bitrate = 500;  // kbit/s, of the forwarding tile senders
    unsigned waitingMsForAck = 200;
    // The service's next free session id (0-127) for a forwarding session, or noSessionId.
    std::function<int()> nextSessionId;
};

class ConferenceRelay final : public UTimer {
public:
    // The most a sharer's tile or low-quality picture may hold: each one is kept as long as its
    // block, so a peer's oversized message is dropped instead of stored.
    static constexpr size_t maxStoredUpdate = 65536;

    ConferenceRelay(IoMux* iomux, RelaySettings settings, IInstanceLog* log);
    ~ConferenceRelay();

    // A channel opened: it gets a forwarding session of every session of the other channels of
    // its conference.
    void ChannelAdded(IRelayChannel* channel);
    // A channel goes: its viewers' forwarding sessions end (the sharer hears RemParticipant),
    // the sessions it sent end on every other channel.
    void ChannelRemoved(IRelayChannel* channel);
    // One received message of the channel.
    void Conference(IRelayChannel* channel, const byte* msg, size_t len);
    // A delivery acknowledgement on the channel for one of the relay's tile senders; false when
    // the tag names none.
    bool ForwardSctpAck(IRelayChannel* channel, u32 tag);

    void TimerOnTimeout(ITimer* timer) override;

    // True while a forwarding session, also one still being deleted, holds the id: the viewer
    // may still answer or be sent a DELETE_SESSION under it.
    bool HoldsSessionId(u8 id) const;

    // For tests.
    size_t SharingSessions() const;
    size_t ForwardingSessions() const;
    size_t DeletingSessions() const;

private:
    SharingSession* FindSession(IRelayChannel* channel, u8 id);
    ForwardingSession* FindForwarding(IRelayChannel* viewer, u8 sessionByte);
    bool SameConference(IRelayChannel* a, IRelayChannel* b);
    void Forward(SharingSession* session, IRelayChannel* viewer);
    // DELETE_SESSION to the viewer, the tile sender gone, onto the deleting list.
    void StartDeleting(std::list<std::unique_ptr<ForwardingSession>>::iterator it);
    void EndSession(SharingSession* session);
    void SendToSharer(SharingSession* session, u8 infoType, const std::vector<byte>& body);
    void SendInfoMessage(SharingSession* session, std::vector<byte> message, u32 tag);
    void ForwardInfoMessage(ForwardingSession* forwarding, const byte* body, size_t len);
    void Info(IRelayChannel* channel, const byte* msg, size_t len);
    void InfoFromViewer(IRelayChannel* channel, const byte* msg, size_t len);
    void InfoFromSharer(IRelayChannel* channel, const byte* msg, size_t len);
    void SendDelete(ForwardingSession* forwarding);

    IoMux* iomux;
    RelaySettings settings;
    IInstanceLog* log;
    std::list<IRelayChannel*> channels;
    std::list<std::unique_ptr<SharingSession>> sessions;
    std::list<std::unique_ptr<ForwardingSession>> forwarding;
    std::list<std::unique_ptr<ForwardingSession>> deleting;
    ITimer infoTimer;
    ITimer forwardedInfoTimer;
    ITimer forwardedDeleteTimer;
};
