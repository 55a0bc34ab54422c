#pragma once
// The settings of the media side: made once by the service host before its services, handed by
// pointer to the media and ringer services and through them to the device services and media
// connections, and deleted by the host after all of them. Readers and the media service's
// setters all run on the core thread, so no field is locked.
#include <cstddef>

#include "sdk/common/base/types.h"

struct MediaIoSettings {
    MediaIoSettings();
    ~MediaIoSettings();
    MediaIoSettings(const MediaIoSettings&) = delete;
    MediaIoSettings& operator=(const MediaIoSettings&) = delete;

    // Replace an owned text with a copy of text (null clears it).
    void SetExcludeInterfaces(const char* text) { Replace(&excludeInterfaces, text); }
    void SetOptionText2(const char* text) { Replace(&optionText2, text); }
    void SetOptionText3(const char* text) { Replace(&optionText3, text); }
    // Replaces the certificate and key (PEM) with a copy of data; null or 0 clears it.
    void SetCertificate(const u8* data, size_t length);

    u8 turnOnly = 0;
    u8 iceNoHost = 0;
    // value2 is the interval in ms of the application-sharing capture timers; the others are
    // kept with their defaults for the services that read them.
    u32 value1 = 32, value2 = 100, value3 = 500, value4 = 65, value5 = 5000, value6 = 200;
    u32 dropTxPercent = 0;
    u32 dropRxPercent = 0;
    u8 mediaBlocked = 0;  // media connections pass no RTP in either direction
    u8 flag2 = 0;         // passed to every camera start; a smaller local picture beside a remote encoder
    u8 noVpnAddresses = 0;
    u8* certificate = nullptr;  // owned
    u64 certificateLength = 0;
    // Written by the video (1) and sharing (0) services before they create their capture buffer;
    // zero until then, so that a reader before the first writer sees a defined value.
    u8 screenCapture = 0;
    // Application sharing: the tile senders' bitrate in kbit/s and their wait for a delivery in
    // ms; phoneLoad has a sharing channel answer and drop what it receives; remoteControlSharing
    // is set while a peer shares through the remote-control variant.
    u32 sharingBitrate = 500, sharingAckWaitMs = 200;
    u8 phoneLoad = 0;
    u8 remoteControlSharing = 0;
    char* optionText2 = nullptr;  // owned
    char* optionText3 = nullptr;  // owned
    u32 languageIndex = 0;        // row of the language table
    u32 frameSamples8k = 160;     // audio frame length in 8 kHz samples: 20 ms
    u8 channelFlag = 0;           // handed to every audio channel the audio service initialises
    u8 remoteDevices = 0;         // the devices are those of the remote-services peer
    u8 flag3 = 0;
    u8 optionFlag2 = 0;
    u32 optionValue1 = 700, optionValue2 = 700, optionValue3 = 700, optionValue4 = 700;
    char* excludeInterfaces = nullptr;  // owned

private:
    static void Replace(char** field, const char* text);
};
