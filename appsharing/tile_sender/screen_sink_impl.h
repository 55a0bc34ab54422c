#pragma once
// The tile sender's state: per block of the grid the tiles still to be delivered, the pacing
// position, the 40-tick send window and the table from send sequence to block.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/wire/image_update.h"
#include "appsharing/wire/sharing_message.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/timer.h"

constexpr u64 screenSinkLogFlag = LOG_FLAG_SHARING;

// One tile to deliver: the complete block (update 0) or an update of a version.
struct ImageUpdateSent {
    static constexpr u16 notSent = 0xFFFF;
    u8 version = 0;
    u8 update = 0;
    u16 sequence = notSent;  // the send sequence of its last send
    u32 wait = 0;
};

struct BlockSendList {
    u8 version = 0;
    std::deque<ImageUpdateSent> records;
};

class ScreenSink : public IScreenSink, public UTimer {
public:
    static constexpr int windowTicks = 40;
    static constexpr unsigned tickMs = 25;
    static constexpr unsigned sessionMs = 100;
    static constexpr int lowQualityAnnouncements = 20;  // repetitions after the first

    ScreenSink(IoMux* iomux, UScreenSink* user, IScreenBuffer* screenBuffer, u8 sessionId, unsigned bitrate,
               unsigned waitingMsForAck, const char* name, const char* description, const char* sender, IInstanceLog* log);
    ~ScreenSink() override;

    void ImageVersionAdded(u32 column, u32 row, u32 version) override;
    void LowQualityImageAdded() override;
    void ImageUpdateAdded(u32 column, u32 row, u32 update) override;
    void UpdateAppResolution(u32 width, u32 height) override;
    void Recv(const byte* data, size_t len) override;
    void SctpRecvAck(u32 tag) override;
    void Stop() override;
    void TimerOnTimeout(ITimer* timer) override;

    // For tests.
    u32 Budget() const { return budget; }

private:
    BlockSendList* List(u32 column, u32 row, bool create);
    void ClearGrid();
    void Send(const std::vector<byte>& message, u32 tag);
    void SendCreate();
    void SendUpdate();
    void SendAnnouncement();
    // Step L: the low-quality picture now.
    void SendLowQuality();
    void StartSending();
    void SumWindow();
    void Tick();
    // Step T: the first tile of the block; false when nothing was sent.
    bool SendTile(u32 column, u32 row);

    IInstanceLog* log;
    IScreenBuffer* screenBuffer;
    UScreenSink* user;
    std::unique_ptr<BlockSendList> grid[screenGridColumns][screenGridRows];
    u32 nextColumn = 0;
    u32 nextRow = 0;
    ITimer sessionTimer;
    ITimer sendTimer;
    SendSequence sequence;
    u8 sessionId;
    bool created;
    bool updatePending = false;
    std::vector<byte> updateMessage;
    u32 announcedWidth = 0, announcedHeight = 0;
    u32 currentWidth = 0, currentHeight = 0;
    std::string name, description, sender;
    bool hasDescription;
    std::vector<byte> createMessage;
    u32 totalBytes = 0;
    u32 bytesInWindow = 0;
    u32 budget;
    unsigned bitrate;
    u32 window[windowTicks] = {};
    int windowIndex = 0;
    unsigned lastTickLength = tickMs;
    u64 lastTick = 0;
    u16 sequenceTable[SendSequence::count];
    unsigned waitingMsForAck;
    bool stopped = false;
    bool lowQualityPending = false;
    int countdown = 0;
};
