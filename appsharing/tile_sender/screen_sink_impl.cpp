#include <algorithm>

#include "appsharing/screen_buffer.h"
#include "appsharing/tile_sender/screen_sink_impl.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/session_messages.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"

namespace {

constexpr u16 noBlock = 0xFFFF;

u16 WireSize(u32 v)
{
    return (u16)std::min<u32>(v, 0xFFFF);
}

const char* Text(const std::string& s, bool known)
{
    return known ? s.c_str() : "";
}

}  // namespace

IScreenSink* CreateTileSender(IoMux* iomux, UScreenSink* user, IScreenBuffer* screenBuffer, u8 sessionId, unsigned bitrate,
                              unsigned waitingMsForAck, const char* name, const char* description, const char* sender,
                              IInstanceLog* log)
{
    return new ScreenSink(iomux, user, screenBuffer, sessionId, bitrate, waitingMsForAck, name, description, sender, log);
}

ScreenSink::ScreenSink(IoMux* iomux, UScreenSink* user, IScreenBuffer* screenBuffer, u8 sessionId, unsigned bitrate,
                       unsigned waitingMsForAck, const char* name, const char* description, const char* sender,
                       IInstanceLog* log)
    : log(log), screenBuffer(screenBuffer), user(user), sessionTimer(iomux, this), sendTimer(iomux, this),
      sessionId(SessionIdOf(sessionId)), created(screenBuffer == nullptr), name(name ? name : ""),
      description(description ? description : ""), sender(sender ? sender : ""),
      hasDescription(name && description && sender), budget(bitrate * 125), bitrate(bitrate),
      waitingMsForAck(waitingMsForAck)
{
    std::fill(std::begin(sequenceTable), std::end(sequenceTable), noBlock);
    InstanceLogPrintf(log, screenSinkLogFlag,
                      "ScreenSink(%p)::ScreenSink user=%p screenBuffer=%p bitrate=%d waitingMsForAck=%d maxSendBytes=%d "
                      "appName=(%s) appDesc=(%s) senderName=(%s)",
                      (void*)this, (void*)user, (void*)screenBuffer, (int)bitrate, (int)waitingMsForAck, (int)budget,
                      name ? name : "", description ? description : "", sender ? sender : "");
}

ScreenSink::~ScreenSink()
{
    InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::~ScreenSink user=%p screenBuffer=%p", (void*)this, (void*)user,
                      (void*)screenBuffer);
}

BlockSendList* ScreenSink::List(u32 column, u32 row, bool create)
{
    if (column >= screenGridColumns || row >= screenGridRows) return nullptr;
    std::unique_ptr<BlockSendList>& list = grid[column][row];
    if (!list && create) list = std::make_unique<BlockSendList>();
    return list.get();
}

void ScreenSink::ClearGrid()
{
    for (auto& column : grid)
        for (auto& list : column) list.reset();
}

void ScreenSink::ImageVersionAdded(u32 column, u32 row, u32 version)
{
    BlockSendList* list = List(column, row, true);
    if (!list) return;
    // A new version replaces every tile of the older ones still to be delivered.
    list->records.clear();
    ImageUpdateSent record;
    record.version = (u8)version;
    list->records.push_back(record);
    list->version = (u8)version;
}

void ScreenSink::ImageUpdateAdded(u32 column, u32 row, u32 update)
{
    BlockSendList* list = List(column, row, true);
    if (!list) return;
    ImageUpdateSent record;
    record.version = list->version;
    record.update = (u8)update;
    list->records.push_back(record);
}

void ScreenSink::Send(const std::vector<byte>& message, u32 tag)
{
    if (!message.empty()) user->SctpSend(message.data(), message.size(), tag);
}

void ScreenSink::SendCreate()
{
    u16 seq = sequence.Take();
    Send(createMessage, DefaultSendTag(CREATE_SESSION, sessionId, seq));
}

void ScreenSink::SendUpdate()
{
    u16 seq = sequence.Take();
    Send(updateMessage, DefaultSendTag(UPDATE_SESSION, sessionId, seq));
}

void ScreenSink::SendAnnouncement()
{
    SessionMessage m;
    m.type = LOW_QUALITY_PICTURE_AVAILABLE;
    m.session = sessionId;
    u16 seq = sequence.Take();
    Send(Encode(m), DefaultSendTag(LOW_QUALITY_PICTURE_AVAILABLE, sessionId, seq));
}

void ScreenSink::UpdateAppResolution(u32 width, u32 height)
{
    InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::UpdateAppResolution (%d) (%d,%d, %d,%d) -> (%d,%d)", (void*)this,
                      created, (int)currentWidth, (int)currentHeight, (int)announcedWidth, (int)announcedHeight, (int)width,
                      (int)height);
    sessionTimer.Cancel();
    sendTimer.Cancel();
    ClearGrid();
    currentWidth = width;
    currentHeight = height;
    if (created) {
        updatePending = true;
        UpdateSessionMessage m;
        m.type = UPDATE_SESSION;
        m.session = sessionId;
        m.width = WireSize(width);
        m.height = WireSize(height);
        updateMessage = Encode(m);
        SendUpdate();
    } else {
        CreateSessionMessage m;
        m.type = CREATE_SESSION;
        m.session = sessionId;
        m.width = WireSize(width);
        m.height = WireSize(height);
        if (hasDescription) {
            m.description.name = name;
            m.description.description = description;
            m.description.sender = sender;
        }
        createMessage = Encode(m);
        SendCreate();
        InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::UpdateAppResolution CREATE_SESSION len=%d (%s,%s) (%s)",
                          (void*)this, (int)createMessage.size(), Text(name, hasDescription),
                          Text(description, hasDescription), Text(sender, hasDescription));
    }
    announcedWidth = currentWidth;
    announcedHeight = currentHeight;
    sessionTimer.Start(sessionMs);
}

void ScreenSink::StartSending()
{
    sendTimer.Start(tickMs);
    lastTick = MsClock();
    lastTickLength = tickMs;
}

void ScreenSink::Recv(const byte* data, size_t len)
{
    if (stopped || !data || len < 2) return;
    switch (data[0]) {
    case CREATE_SESSION_ACK:
        created = true;
        sessionTimer.Cancel();
        StartSending();
        break;
    case UPDATE_SESSION_ACK: {
        UpdateSessionMessage m;
        if (!Decode(data, len, &m)) return;
        InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::Recv update session ack %dx%d == %dx%d", (void*)this, m.width,
                          m.height, (int)announcedWidth, (int)announcedHeight);
        if (m.width == WireSize(announcedWidth) && m.height == WireSize(announcedHeight)) {
            updatePending = false;
            sessionTimer.Cancel();
            StartSending();
        }
        break;
    }
    case PICTURE_REQUEST:
        if (!screenBuffer || !lowQualityPending) return;
        lowQualityPending = false;
        countdown = 0;
        sessionTimer.Cancel();
        SendLowQuality();
        windowIndex = (windowIndex + 1) % windowTicks;
        StartSending();
        break;
    default:
        break;
    }
}

void ScreenSink::SumWindow()
{
    bytesInWindow = 0;
    for (u32 bytes : window) bytesInWindow += bytes;
}

void ScreenSink::LowQualityImageAdded()
{
    SumWindow();
    InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::LowQualityImageAdded canSend=%d sessionCreated=%d", (void*)this,
                      budget >= bytesInWindow, created);
    if (!created) return;
    // The receiver gets the whole picture instead of the tiles still to be delivered.
    ClearGrid();
    countdown = lowQualityAnnouncements;
    if (lowQualityPending) return;
    sendTimer.Cancel();
    window[windowIndex] = 0;
    lowQualityPending = true;
    SendAnnouncement();
    sessionTimer.Start(sessionMs);
}

void ScreenSink::SendLowQuality()
{
    LowQualityImage* picture = screenBuffer ? screenBuffer->GetLowQualityImage() : nullptr;
    if (!picture) return;
    LowQualityPictureMessage m;
    m.session = sessionId;
    m.kind = picture->kind;
    m.data = picture->data;
    m.dataSize = picture->size;
    std::vector<byte> message = Encode(m);
    Send(message, DefaultSendTag(LOW_QUALITY_PICTURE, sessionId, 0));
    window[windowIndex] += (u32)message.size();
    bytesInWindow += (u32)message.size();
}

void ScreenSink::SctpRecvAck(u32 tag)
{
    if (SendTagType(tag) != IMAGE_UPDATE) return;
    u16 seq = SendTagSequence(tag);
    if (seq >= SendSequence::count) return;
    u16 block = sequenceTable[seq];
    BlockSendList* list = List(block >> 8, block & 0xFF, false);
    if (!list || list->records.empty()) return;
    // Delivered: the block's next tile, if any, is the one to send.
    if (list->records.front().sequence == seq) list->records.pop_front();
}

void ScreenSink::Stop()
{
    InstanceLogPrintf(log, screenSinkLogFlag, "ScreenSink(%p)::Stop", (void*)this);
    sessionTimer.Cancel();
    sendTimer.Cancel();
    stopped = true;
}

void ScreenSink::TimerOnTimeout(ITimer* timer)
{
    if (stopped) return;
    if (timer == &sendTimer) {
        Tick();
        return;
    }
    if (lowQualityPending) {
        if (countdown-- > 0) {
            SendAnnouncement();
            sessionTimer.Start(sessionMs);
            return;
        }
        lowQualityPending = false;
        SendLowQuality();
        windowIndex = (windowIndex + 1) % windowTicks;
        StartSending();
        return;
    }
    if (updatePending) SendUpdate();
    else if (!created) SendCreate();
    sessionTimer.Start(sessionMs);
}

bool ScreenSink::SendTile(u32 column, u32 row)
{
    BlockSendList* list = List(column, row, false);
    if (!list || list->records.empty() || !screenBuffer) return false;
    ImageUpdateSent& record = list->records.front();
    ImageUpdate* update = record.update == 0 ? screenBuffer->GetImageUpdate(column, row)
                                             : screenBuffer->GetImageUpdateVersion(column, row, record.update);
    ImageUpdateMessage m;
    if (!update || !MessageFromImageUpdate(sessionId, *update, &m)) return false;
    m.column = (u8)column;
    m.row = (u8)row;
    m.version = record.version;
    m.update = record.update;
    std::vector<byte> message = Encode(m);
    if (message.empty()) return false;
    u16 seq = sequence.Take();
    user->SctpSend(message.data(), message.size(), DefaultSendTag(IMAGE_UPDATE, sessionId, seq));
    sequenceTable[seq] = (u16)(column << 8 | row);
    record.sequence = seq;
    record.wait = waitingMsForAck;
    window[windowIndex] += (u32)message.size();
    bytesInWindow += (u32)message.size();
    totalBytes += (u32)message.size();
    return true;
}

void ScreenSink::Tick()
{
    u64 now = MsClock();
    i64 elapsed = (i64)(now - lastTick);
    i64 next = tickMs;
    // A late tick is followed by a shorter one.
    if (elapsed > (i64)lastTickLength + 1) {
        next = (i64)lastTickLength + tickMs - elapsed;
        if (next < 0) next = tickMs;
    }
    SumWindow();
    window[windowIndex] = 0;
    if (bytesInWindow <= budget) {
        const u32 startColumn = nextColumn, startRow = nextRow;
        bool sent = false, overBudget = false;
        // Blocks from the saved one round the grid back to it.
        const u32 blocks = screenGridColumns * screenGridRows;
        for (u32 i = 0; i < blocks; i++) {
            u32 index = (startRow * screenGridColumns + startColumn + i) % blocks;
            u32 column = index % screenGridColumns, row = index / screenGridColumns;
            if (SendTile(column, row)) sent = true;
            if (bytesInWindow > budget) {
                overBudget = true;
                nextColumn = column + 1;
                nextRow = row;
                if (nextColumn == screenGridColumns) {
                    nextColumn = 0;
                    nextRow = (row + 1) % screenGridRows;
                }
                break;
            }
        }
        if (!sent) {
            nextColumn = 0;
            nextRow = 0;
        } else if (!overBudget) {
            nextRow = (startRow + 1) % screenGridRows;
        }
    }
    windowIndex = (windowIndex + 1) % windowTicks;
    sendTimer.Start((unsigned)next);
    lastTick = now;
    lastTickLength = (unsigned)next;
}
