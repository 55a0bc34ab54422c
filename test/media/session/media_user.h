#pragma once
// A UMedia that offers fixed coder lists and records what its sessions report, in order, as
// text ("init", "connect null", "connect IceFailed", "error 0x50008", "close", ...). It takes
// and frees every record handed to it.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "media/media.h"
#include "test/media/session/media_event_records.h"

class RecordingMediaUser : public UMedia {
public:
    void MediaInitializeComplete(IMedia* media, MediaConfig* config) override
    {
        events.push_back("init");
        locals.push_back(config);
        if (onEvent) onEvent(media, "init");
    }
    void MediaConnectResult(IMedia* media, const char* error) override
    {
        std::string e = std::string("connect ") + (error ? error : "null");
        events.push_back(e);
        if (onEvent) onEvent(media, e);
    }
    void MediaRtpSendResult(IMedia*, unsigned, unsigned, unsigned) override {}
    void MediaEndpointEvent(IMedia*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void MediaRtpRecvResult(IMedia* media, const byte* data, int len, u32, i16, bool) override
    {
        rtp.emplace_back(data, data + len);
        if (onEvent) onEvent(media, "rtp");
    }
    void MediaSctpRecvResult(IMedia* media, const byte* data, int len) override
    {
        sctp.emplace_back((const char*)data, (size_t)len);
        if (onEvent) onEvent(media, "sctp");
    }
    void MediaSctpRecvAck(IMedia* media, unsigned number) override
    {
        acks.push_back(number);
        if (onEvent) onEvent(media, "ack");
    }
    void MediaCloseComplete(IMedia* media) override
    {
        events.push_back("close");
        if (onEvent) onEvent(media, "close");
    }
    void MediaEventReceived(IMedia* media, unsigned type, void* data) override
    {
        if (type == CHANNEL_MEDIA_ERROR) {
            char code[32];
            snprintf(code, sizeof(code), "error 0x%x ", (unsigned)((MediaChannelError*)data)->code);
            events.push_back(code + TakeMediaEvent(type, data));
        }
        else TakeMediaEvent(type, data);
    }
    void MediaRtpRecv(IMedia*, const char*, u16, u32, u16) override {}
    void MediaRtpDtmfNearStart(IMedia*, char) override {}
    void MediaRtpDtmfNear(IMedia*, char) override {}
    int AvailableAudioCoder(int i) override { return audio[(size_t)i]; }
    int AvailableVideoCoder(int i) override { return video[(size_t)i]; }
    int AvailableAppSharingCoder(int i) override { return sharing[(size_t)i]; }
    int AvailableAudioCoders() override { return (int)audio.size(); }
    int AvailableVideoCoders() override { return (int)video.size(); }
    int AvailableAppSharingCoders() override { return (int)sharing.size(); }
    void RecordingStopped(IMedia*, const char* error) override
    {
        events.push_back(std::string("recording stopped ") + (error ? error : ""));
    }
    void RecordingStarted(IMedia*) override { events.push_back("recording started"); }

    ~RecordingMediaUser()
    {
        for (MediaConfig* c : locals) {
            c->Destroy();
            delete c;
        }
    }

    std::vector<int> audio{26, 22, 25, 1, 2}, video{129, 128}, sharing{192, 193, 194};
    std::vector<std::string> events;
    std::vector<MediaConfig*> locals;
    std::vector<std::vector<byte>> rtp;
    std::vector<std::string> sctp;
    std::vector<unsigned> acks;
    std::function<void(IMedia*, const std::string&)> onEvent;
};
