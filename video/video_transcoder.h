#pragma once
// Binds each transcoder to one of eight process-wide transcoding slots: frames go with their slot
// number to the main-thread side, results come back through VideoTranscoderResult. A transcoder
// that finds every slot taken waits in line for the next one freed, and its user is told both
// (TranscoderSlotResult). Core thread.
#include "sdk/common/loop/posted_calls.h"
#include "media_io/media_coder_if.h"

// Where transcode requests go (the UI bridge). A request with null data and all numbers 0 ends
// the slot's session. from and to are the codecs' TranscodingCode.
class UVideoTranscodeRequests {
public:
    virtual void VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len,
                                u32 width, u32 height, u32 stride, u32 flags, int from, int to) = 0;

protected:
    ~UVideoTranscodeRequests() = default;
};

// Set once by the client before the first transcoder runs; null drops every request.
void VideoTranscoderSetRequests(UVideoTranscodeRequests* requests);
// A result of slot's session (null data: the session has ended). data is valid during the call.
void VideoTranscoderResult(int slot, u32 timestamp, u32 duration, i16 seqDiff, u32 len, const void* data, u32 width,
                           u32 height, u32 stride, u32 flags);

// fromCoder and toCoder are codec numbers, 0 for raw I420.
IMediaTranscoder* CreateVideoTranscoder(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder,
                                        int toCoder);

class VideoTranscoder : public IMediaTranscoder, private UPostedCalls {
public:
    static constexpr int slots = 8;
    static constexpr int noSlot = -1;
    // Every slot was taken: waits in line for one.
    static constexpr int tableFull = 8;

    VideoTranscoder(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder, int toCoder);
    ~VideoTranscoder() override;
    void Transcode(const void* data, int len, u32 timestamp, u32 duration, i16 seqDiff, int width, int height,
                   int stride, u32 flags) override;
    void Close() override;
    int Slot() const { return slot; }

private:
    friend void VideoTranscoderResult(int, u32, u32, i16, u32, const void*, u32, u32, u32, u32);
    // The posted calls: the wait for a slot began, or a slot was taken after waiting.
    enum : unsigned { slotWaiting, slotTaken };
    void PostedCall(unsigned call) override;
    // The close answered: without a slot from a later pass, with one once its session has ended.
    void FinalClose() override;
    // Empties table entry i and hands it to the first transcoder waiting in line.
    static void ReleaseSlot(int i);

    UMediaTranscoder* const user;
    IInstanceLog* const log;
    const int fromCoder;
    const int toCoder;
    int slot = noSlot;
    bool closed = false;
    PostedCalls posts;
};
