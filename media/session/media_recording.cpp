#include "media/session/media_recording.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/instance_log.h"

namespace {

const u64 kRecordingLogFlag = 0x800000;

char* copy(const char* text)
{
    return text ? strdup(text) : nullptr;
}

void wipe(char* text)
{
    if (!text) return;
    volatile char* p = text;
    while (*p) *p++ = 0;
    free(text);
}

} // namespace

MediaRecording::MediaRecording(IoMux*, ISocketProvider*, ISocketProvider*, const byte*, const char*, const byte*,
                               int mediaType, IInstanceLog* log, bool recordOn, const char*, const char* user,
                               const char* password)
    : log(log), mediaType(mediaType), recordOn(recordOn), user(copy(user)), password(copy(password))
{
}

MediaRecording::~MediaRecording()
{
    wipe(user);
    wipe(password);
}

void MediaRecording::Start(const byte*, int coder, u8 payloadType, u8 localDtmfPt, u8 remoteDtmfPt,
                           MediaRecordingUser* u)
{
    InstanceLogPrintf(log, kRecordingLogFlag,
                      "MediaRecording(%p)::Start media_type: %d media_pt: %u localDtmf_pt: %u remoteDtmfPt: %u "
                      "recordOn: %d",
                      (void*)this, mediaType, payloadType, localDtmfPt, remoteDtmfPt, recordOn);
    (void)coder;
    if (mediaType != 0) return;
    started = true;
    recordingUser = u;
}

void MediaRecording::Recording(bool on)
{
    InstanceLogPrintf(log, kRecordingLogFlag, "MediaRecording(%p)::Recording on: %d", (void*)this, on);
    recordOn = on;
    if (!recordingUser) return;
    if (on) recordingUser->RecordingStarted();
    else recordingUser->RecordingStopped(nullptr);
}

void MediaRecording::Close()
{
    recordingUser = nullptr;
}
