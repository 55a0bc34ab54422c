#pragma once
// The tile sender (a ScreenSink): announces a session of one picture to one receiver, paces the
// picture's tiles onto the data channel within a byte budget, tracks which tiles the transport
// has delivered and resends the others, and hands out the low-quality whole picture on request.
// It is registered with the picture's screen buffer, which tells it of every change. Event-loop
// thread only.
#include <cstddef>

#include "appsharing/screen_sink.h"
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class IScreenBuffer;

// The sender's user: the sharing channel.
class UScreenSink {
public:
    // One data-channel message; the tag comes back once the peer acknowledged it.
    virtual void SctpSend(const byte* data, size_t len, u32 tag) = 0;
    // The message goes to the web client's container of the conference.
    virtual void ForwardToConference(const byte* data, size_t len) {}
    // Requests to the capture side: resend an area, send a whole new picture.
    virtual void RepairArea(u32 appId, int x, int y, int width, int height) {}
    virtual void NewPicture(u32 appId) {}

protected:
    ~UScreenSink() = default;
};

// screenBuffer may be null: the session then counts as created from the start and sends no
// tiles. bitrate in kbit/s. The texts are copied; the session description travels only when all
// three are given.
IScreenSink* CreateTileSender(IoMux* iomux, UScreenSink* user, IScreenBuffer* screenBuffer, u8 sessionId, unsigned bitrate,
                              unsigned waitingMsForAck, const char* name, const char* description, const char* sender,
                              IInstanceLog* log);
