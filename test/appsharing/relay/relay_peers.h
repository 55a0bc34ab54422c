#pragma once
// Loopback peers of the conference relay: each is a sharing channel whose far end is scripted in
// memory. What the relay sends a peer waits in its inbox until the test pumps; the peer then
// answers the way a sharer or viewer does (acknowledgements can be switched off to lose them),
// and a viewer rebuilds the pictures it receives.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/relay/conference_relay.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_message.h"

struct RelayMessage {
    std::vector<byte> bytes;
    u32 tag;
};

class RelayPeer final : public IRelayChannel, public UScreenSink {
public:
    RelayPeer(const char* name, const void* context) : name(name), context(context), picture(IScreenBuffer::Create(nullptr)) {}

    const void* RelayContext() override { return context; }
    const char* RelayRemoteParticipant() override { return remoteName.empty() ? nullptr : remoteName.c_str(); }
    void RelaySend(const byte* data, size_t len, u32 tag) override { inbox.push_back({std::vector<byte>(data, data + len), tag}); }
    UScreenSink* RelaySinkUser() override { return this; }
    void RelayMarkForwarding(u8 id, bool registered) override
    {
        if (registered) marked.insert(id);
        else marked.erase(id);
    }
    void SctpSend(const byte* data, size_t len, u32 tag) override { RelaySend(data, len, tag); }

    // Answers what arrived; returns whether anything did.
    bool Answer(ConferenceRelay* relay)
    {
        std::vector<RelayMessage> now;
        now.swap(inbox);
        for (const RelayMessage& m : now) {
            seen.push_back(m);
            const std::vector<byte>& b = m.bytes;
            u8 answered = b.size() > 1 ? AnswerByte(b[1]) : 0;
            switch (b[0]) {
            case CREATE_SESSION: {
                CreateSessionMessage c;
                if (Decode(b.data(), b.size(), &c)) picture->UpdateAppResolution(width = c.width, height = c.height);
                if (ackSessions) Send(relay, {CREATE_SESSION_ACK, answered});
                break;
            }
            case UPDATE_SESSION: {
                UpdateSessionMessage u;
                if (!Decode(b.data(), b.size(), &u)) break;
                picture->UpdateAppResolution(width = u.width, height = u.height);
                if (ackSessions) Send(relay, Encode(UpdateSessionMessage{UPDATE_SESSION_ACK, answered, u.width, u.height}));
                break;
            }
            case IMAGE_UPDATE: {
                ImageUpdateMessage tile;
                if (Decode(b.data(), b.size(), &tile)) picture->AddImageUpdate(ImageUpdateFromMessage(tile));
                if (ackDelivery) relay->ForwardSctpAck(this, m.tag);
                break;
            }
            case INFO_MESSAGE:
                if (ackInfo) Send(relay, {INFO_MESSAGE_ACK, answered, b[2]});
                break;
            case DELETE_SESSION:
                if (ackSessions) Send(relay, {DELETE_SESSION_ACK, answered});
                break;
            default:
                break;
            }
        }
        return !now.empty();
    }
    void Send(ConferenceRelay* relay, const std::vector<byte>& m) { relay->Conference(this, m.data(), m.size()); }

    // The messages of one type seen so far.
    std::vector<RelayMessage> Seen(u8 type) const
    {
        std::vector<RelayMessage> out;
        for (const RelayMessage& m : seen)
            if (m.bytes[0] == type) out.push_back(m);
        return out;
    }
    std::vector<u32> Render() const
    {
        std::vector<u32> pixels((size_t)width * height);
        RenderScreenBuffer(nullptr, picture.get(), pixels.data(), width, height);
        return pixels;
    }

    std::string name;
    const void* context;
    std::string remoteName;
    std::unique_ptr<IScreenBuffer> picture;
    u32 width = 0, height = 0;
    std::vector<RelayMessage> inbox, seen;
    std::set<u8> marked;
    bool ackSessions = true;
    bool ackInfo = true;
    bool ackDelivery = true;
};
