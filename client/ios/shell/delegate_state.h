#pragma once
// The application delegate's state that is plain data: flags, counters, texts and records, with
// their values at start. The links to the core, the platform objects (window, timers, monitors,
// the call provider) and the notification lists are held by the delegate itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ios/shell/badge_count.h"
#include "client/ios/shell/cx_call.h"
#include "client/ios/shell/dial_location.h"
#include "client/ios/shell/shell_text.h"

struct DelegateState {
    // Life cycle and activation.
    bool uiStarted = false;
    bool didBecomeActive = false;
    bool didEnterBackground = false;
    bool isShutdown = false;  // the shutdown is queued: a core reset ends the process
    bool applicationTermination = false;
    bool activeAfterClose = false;
    bool activeAfterCloseAsked = false;
    bool recordPermissionGranted = false;
    bool videoPermissionGranted = false;
    ShellText commands;  // a link that arrived before the UI started

    // Network and signalling.
    bool connectivityUp = false;
    uint32_t reachability_ip_address = 0;  // first octet in the lowest byte
    bool signallingConnected = false;

    // Call presentation, audio route and call provider.
    bool callPresentation = false;
    bool lockedPresentation = false;
    bool microphoneMuted = false;
    bool dtmfActive = false;
    bool restrictedUse = false;
    bool videoUp = false;
    bool hookstateOffhook = false;
    bool headsetEnabled = false;
    bool headsetSwitched = false;
    bool speakerphoneEnabled = false;
    bool speakerphoneSwitched = false;
    bool audio_focus_loss = false;
    std::vector<std::shared_ptr<CxCall>> cxCalls;

    // Dialling and registration.
    int32_t registrationStateValue = 0;
    bool registrationStateUp = false;
    bool dialingGSM = false;
    int32_t gsm_use = 0;
    int32_t gsm_call_method = 0;
    ShellText mobility_device_id, mobility_phone_number;
    ShellText dial_location;
    DialLocation dial_location_parts;
    bool transferToNormalizedNumber = false;

    // Notifications and badge.
    std::vector<BadgeCount> pendingBadgeCounts;
    ShellText toastText;
    bool addressBookInaccessibleWarned = false;  // read from the configuration file at start

    // Offline and power.
    bool autoOffline = false;
    int32_t offlineAfter = 0;           // idle milliseconds before going offline
    int32_t disable_power_saving = 0;   // outstanding requests; display sleep is held while above 0

    // Webcams and video.
    bool webcam_active = false;
    int32_t previewCoder = 2;
    int32_t webcamCoder = 1;
    bool camerasBlanked = false;

    // Ringtone catalogues.
    std::string defaultTunesData, defaultTonesData;
};
