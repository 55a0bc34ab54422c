// The delegate's transcoding sessions, one per transcoder slot of the core: frames from the
// core's transcode requests go to the slot's session (made on its first frame); the end request
// stops and drops it and tells the core with an empty event 12. Main thread.
#include <algorithm>
#include <cstdlib>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "platform/app_bridge/ios_bridge.h"
#include "video/transcoding/transcoding_session.h"

namespace {

// Results of every session reach the core through the delegate of the moment; the object lives
// as long as the process, since results may still wait on the main queue after a delegate went.
struct TranscodeEvents : UTranscodingEvents {
    void TranscodeResult(int session, u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 len, u32 width,
                         u32 height, u32 stride, u32 flags) override
    {
        if (delegate && delegate->ios_event)
            delegate->ios_event->Enqueue(eventVideoTranscoded,
                                         {IosArg::Int(session), IosArg::Int((int)timestamp), IosArg::Int((int)duration),
                                          IosArg::Int(seqDiff), IosArg::Int(0), IosArg::Int((int)len),
                                          IosArg::Bytes(data, len), IosArg::Int((int)width), IosArg::Int((int)height),
                                          IosArg::Int((int)stride), IosArg::Int((int)flags)});
        free(data);
    }
    PhoneIosDelegate* delegate = nullptr;
};

TranscodeEvents& Events()
{
    static TranscodeEvents events;
    return events;
}

} // namespace

void PhoneIosDelegate::formsVideoTranscode(int context, int timestamp, int duration, short sequenceDiff, byte* frame,
                                           u32 length, int width, int height, int stride, int flags, int from, int to)
{
    auto it = std::find_if(transcodingSessions.begin(), transcodingSessions.end(),
                           [context](const std::shared_ptr<TranscodingSession>& s) { return s->SessionID() == context; });
    if (!frame) {
        if (it != transcodingSessions.end()) {
            (*it)->stop();
            transcodingSessions.erase(it);
        }
        if (ios_event)
            ios_event->Enqueue(eventVideoTranscoded,
                               {IosArg::Int(context), IosArg::Int(0), IosArg::Int(0), IosArg::Int(0), IosArg::Int(0),
                                IosArg::Int(0), IosArg::Bytes(nullptr, 0), IosArg::Int(0), IosArg::Int(0),
                                IosArg::Int(0), IosArg::Int(0)});
        return;
    }
    if (!videoDispatchQueue) {
        free(frame);
        return;
    }
    Events().delegate = this;
    if (it == transcodingSessions.end()) {
        transcodingSessions.push_back(TranscodingSession::Create(context, &Events(), videoDispatchQueue.get()));
        it = transcodingSessions.end() - 1;
        (*it)->start();
    }
    (*it)->transcode((u32)timestamp, (u32)duration, sequenceDiff, frame, length, width, height, stride, (u32)flags, from,
                     to);
}

void PhoneIosDelegate::StopTranscoding()
{
    for (auto& s : transcodingSessions) s->stop();
    transcodingSessions.clear();
    if (Events().delegate == this) Events().delegate = nullptr;
}
