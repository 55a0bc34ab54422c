#pragma once
// One application shared on a channel of the remote-control variant: announced with
// RCP_CREATE_SESSION (every 100 ms until acknowledged; before the first size it asks for a new
// picture every 500 ms), resized with UPDATE_SESSION, and sent as numbered image blocks within a
// byte budget per 40-tick window; the last 1,025 blocks sent are kept to repair on request.
// Event-loop thread only.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "appsharing/wire/sharing_message.h"
#include "sdk/common/loop/timer.h"

class IoMux;
class IInstanceLog;
class UScreenSink;

struct BlockMessage {
    u16 sequence = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class RemoteControlSession final : public UTimer {
public:
    static constexpr size_t keptBlocks = 1025;

    // pullBlock: the next block of the application is queued on the channels; its length, 0
    // when there is none. sendBlocks: the channels send what they queued.
    RemoteControlSession(IoMux* iomux, UScreenSink* channel, u32 appId, u8 sessionId, const char* name, const char* description,
                         const char* sender, unsigned bitrate, std::function<u32(u32)> pullBlock,
                         std::function<void(u32)> sendBlocks, IInstanceLog* log);
    ~RemoteControlSession();

    void UpdateResolution(u32 width, u32 height);
    // A message of the peer for this session.
    void Recv(const byte* msg, size_t len);
    void AddBlockMessage(u16 sequence, int x, int y, int width, int height);
    void TimerOnTimeout(ITimer* timer) override;

    u32 appId;
    u8 sessionId;
    bool closing = false;
    bool created = false;
    u16 blockSequence = 0;  // of the next block sent

private:
    void SendCreate();
    void SendUpdate();
    void Send(const std::vector<byte>& m, u8 type);

    IInstanceLog* log;
    UScreenSink* channel;
    ITimer sessionTimer;
    ITimer sendTimer;
    bool resolutionUpdated = false;
    bool updatePending = false;
    std::vector<byte> updateMessage;
    SendSequence sequence;
    u32 announcedWidth = 0, announcedHeight = 0, currentWidth = 0, currentHeight = 0;
    std::string name, description, sender;
    bool hasDescription;
    std::vector<byte> createMessage;
    u32 budget;
    u32 window[40] = {};
    int windowIndex = 0;
    std::deque<BlockMessage> sent;
    std::function<u32(u32)> pullBlock;
    std::function<void(u32)> sendBlocks;
};
