#pragma once
// What the proxies of the in-session role keep of the peer's announcements: its devices (audio,
// video and ringer proxies) and its tones (ringer proxy). Each record owns copies of its texts.
#include <string>

#include "sdk/common/loop/vstd_list.h"

class RemoteMediaDevice : public vstd::listElement<RemoteMediaDevice> {
public:
    // deviceId is never null; a null name is kept as empty text.
    RemoteMediaDevice(const char* deviceId, int deviceType, unsigned capabilities, const char* deviceName)
        : deviceName(deviceName ? deviceName : ""), deviceId(deviceId), deviceType(deviceType),
          capabilities(capabilities)
    {
    }

    const std::string deviceName;
    const std::string deviceId;
    const int deviceType;
    const unsigned capabilities;
};

enum RemoteToneKind : unsigned { REMOTE_TONE_NOTIFICATION = 0, REMOTE_TONE_RINGTONE = 1 };

class RemoteMediaTone : public vstd::listElement<RemoteMediaTone> {
public:
    // ident is never null.
    RemoteMediaTone(const char* ident, const char* title, unsigned kind)
        : ident(ident), title(title ? title : ""), kind(kind)
    {
    }

    const std::string ident;
    const std::string title;
    const unsigned kind;
};

// The record of deviceId (exact text), null when none or deviceId is null.
RemoteMediaDevice* RemoteFindDevice(const vstd::list<RemoteMediaDevice>& devices, const char* deviceId);
// The record of kind and ident (exact text), null when none or ident is null.
RemoteMediaTone* RemoteFindTone(const vstd::list<RemoteMediaTone>& tones, unsigned kind, const char* ident);
