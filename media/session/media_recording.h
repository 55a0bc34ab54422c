#pragma once
// The recording tap every media channel embeds. This build has no recording upload (no pcap
// stream over HTTP): the tap keeps its settings and answers its user, but an upload never
// exists, so the channel records nothing and never waits for one at close.
#include "sdk/common/base/types.h"

class IInstanceLog;
class IoMux;
class ISocketProvider;

class MediaRecordingUser {
public:
    // error null: stopped on request.
    virtual void RecordingStopped(const char* error) = 0;
    virtual void RecordingStarted() = 0;
    virtual void RecordingCloseComplete() = 0;

protected:
    ~MediaRecordingUser() = default;
};

class MediaRecording {
public:
    MediaRecording(IoMux* loop, ISocketProvider* tcp, ISocketProvider* tls, const byte localAddr[16], const char* url,
                   const byte* callId, int mediaType, IInstanceLog* log, bool recordOn, const char* name,
                   const char* user, const char* password);
    // Wipes the credentials.
    ~MediaRecording();
    MediaRecording(const MediaRecording&) = delete;
    MediaRecording& operator=(const MediaRecording&) = delete;

    void Start(const byte remoteAddr[16], int coder, u8 payloadType, u8 localDtmfPt, u8 remoteDtmfPt,
               MediaRecordingUser* user);
    void RtpSend(const byte* packet, int len) {}
    void RtpRecv(const byte* packet, int len) {}
    // Tells the user that recording started (on) or stopped without an error (off).
    void Recording(bool on);
    void Close();
    // The channel records and waits at close only while an upload exists.
    bool UploadExists() const { return false; }
    bool RecordOn() const { return recordOn; }

private:
    IInstanceLog* log;
    int mediaType;
    bool recordOn;
    bool started = false;
    char* user = nullptr;
    char* password = nullptr;
    MediaRecordingUser* recordingUser = nullptr;
};
