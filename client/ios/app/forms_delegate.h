#pragma once
// What the forms bridge calls on the application delegate for the core's operations, in the
// order of the operation table. Texts are UTF-8 and may be null; every method does nothing
// unless the delegate overrides it. Main thread only.
#include "sdk/common/base/types.h"

class IOSFormsDelegate {
public:
    virtual void formsSetLanguage() {}
    virtual void formsSetFormsProperty(const char* key, const char* value) {}
    virtual void formsWebserverStarted(const char* host, const char* userAgent, const char* webserverUrl,
                                       const char* startFixCertUrl) {}
    virtual void formsAddLocalNotification(const char* id, int type, const char* title, const char* text,
                                           const char* smallIcon, const char* largeIcon, const char* soundUrl,
                                           const char* buttonTitle, const char* acceptTitle, const char* rejectTitle,
                                           const char* link) {}
    virtual void formsRemoveLocalNotification(const char* id) {}
    virtual void formsSetBadgeCount(const char* ref, int count, const char* text) {}
    virtual void formsDetectWebcams(const char* context) {}
    virtual void formsStartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) {}
    virtual void formsStopWebcam(const char* id) {}
    virtual void formsWebcamFullIntraRequest(const char* id) {}
    // The delegate owns frame and frees it with free().
    virtual void formsVideoTranscode(int context, int timestamp, int duration, short sequenceDiff, byte* frame,
                                     u32 length, int width, int height, int stride, int flags, int from, int to);
    virtual void formsContactsSearch(const char* context, const char* pattern) {}
    virtual void formsContactsSearchMore() {}
    virtual void formsContactsLookup(const char* context, const char* number, const char* prefixIntl,
                                     const char* prefixNtl, const char* prefixSubs, const char* areaCode,
                                     const char* countryCode) {}
    virtual void formsWebserverGet(const char* context, const char* resourceName) {}
    virtual void formsWebserverGetSent(const char* context) {}
    virtual void formsCxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
                            int maximumCallsPerCallGroup) {}
    virtual void formsCxReportNewIncomingCall(const char* uuid, const char* number, const char* name,
                                              const char* transfer, const char* called, int flags) {}
    virtual void formsCxReportOutgoingCallConnecting(const char* uuid) {}
    virtual void formsCxReportOutgoingCallConnected(const char* uuid) {}
    virtual void formsCxReportCallUpdated(const char* uuid, const char* number, const char* name, const char* transfer,
                                          const char* called, int flags) {}
    virtual void formsCxReportCallEnded(const char* uuid, int reason) {}
    virtual void formsCxRequestStartCall(const char* uuid, const char* number, const char* name, bool video) {}
    virtual void formsCxRequestEndCall(const char* uuid) {}
    virtual void formsCxRequestSetHeldCall(const char* uuid, bool held) {}
    virtual void formsCxRequestSetMutedCall(const char* uuid, bool muted) {}
    virtual void formsCxRequestSetGroupCall(const char* uuid, const char* with) {}
    virtual void formsCxRequestPlayDTMF(const char* uuid, const char* digits) {}
    virtual void formsSetFocus(const char* id, const char* title) {}
    virtual void formsSetAutostart(bool on) {}
    virtual void formsSetOffline(int offline) {}
    virtual void formsSetHotkey(int id, const char* hotkey) {}
    virtual void formsSetDesktopNotifications(bool on) {}
    virtual void formsStartExternalApp(const char* app, const char* param) {}
    virtual void formsSetDocking(int docking) {}
    virtual void formsAppWindowOpened(const char* id, const char* title) {}
    virtual void formsSetResize(const char* id, int width, int height) {}
    virtual void formsKeyboardEvent(int key, bool keyDown) {}
    virtual void formsMouseEvent(int x, int y, bool right, bool keyDown) {}
    virtual void formsMouseWheelEvent(bool up) {}
    virtual void formsStartScreenCapture() {}
    virtual void formsStopScreenCapture() {}
    virtual void formsSetConnInfo(bool connected, bool standby, const char* cur, const char* pri, const char* sec) {}

protected:
    ~IOSFormsDelegate() = default;
};
