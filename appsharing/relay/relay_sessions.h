#pragma once
// The relay's objects: a session received from a sharer (with its own screen buffer), its offer
// to one viewer (with a tile sender on that buffer), and the info messages sent to either and
// not yet acknowledged.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appsharing/relay/conference_relay.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/screen_sink.h"
#include "appsharing/wire/sharing_message.h"
#include "sdk/common/log/log_flags.h"

constexpr u64 relayLogFlag = LOG_FLAG_SHARING;

struct QueuedInfoMessage {
    u8 sequence = 0;
    u8 sessionId = 0;  // the plain id the acknowledgement names
    u32 tag = 0;
    std::vector<byte> bytes;
    int retries = 0;
};

using InfoQueue = std::deque<QueuedInfoMessage>;

struct SharingSession {
    u8 id = 0;  // as the sharer numbered it
    IRelayChannel* channel = nullptr;
    std::unique_ptr<IScreenBuffer> screenBuffer;
    std::optional<std::string> name, description, sender;
    u8 infoSequence = 0;  // of messages the relay sends to the sharer
    InfoQueue queue;
};

struct ForwardingSession {
    enum State { New = 0, Created = 1, Deleting = 2 };
    ~ForwardingSession()
    {
        if (sink) {
            sink->Stop();
            if (source && source->screenBuffer) source->screenBuffer->UnregisterScreenSink(sink.get());
        }
    }

    SharingSession* source = nullptr;  // null once the source session is gone
    IRelayChannel* sharerChannel = nullptr;
    IRelayChannel* viewerChannel = nullptr;
    u8 sourceId = 0;
    u8 forwardingId = 0;
    State state = New;
    int deleteRetries = 0;
    SendSequence deleteSequence;
    std::unique_ptr<IScreenSink> sink;
    std::optional<std::string> name, description, sender;
    std::optional<std::string> viewerName;
    u8 infoSequence = 0;  // of messages the relay sends to the viewer
    InfoQueue queue;
};
