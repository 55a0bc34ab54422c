#pragma once
// The UI's callback object, handed by the core thread to the service host, which passes it on to
// the services that need the user interface. Every operation runs on the core thread and returns
// at once: the implementation posts it to the main thread. Apart from the log flags and the
// shutdown, nothing needs an answer from every implementation, so the other operations default
// to doing nothing. Texts may be null unless said otherwise; flags count as set when non-zero.
#include "sdk/common/base/types.h"
#include "services/trace_flag_registry.h"

class UAppClientMain : public UDebugLogFlags {
public:
    virtual void SetCertificate(const char* cert) {}
    virtual void WebserverStarted(const char* webserver, const char* webserverUrl, const char* startFixCertUrl) {}
    // Index of the language's column of the localized texts.
    virtual void SetLanguage(int language) {}
    virtual void RasRegistrationCheckConfirm() {}
    virtual void DisablePowerSaving(bool on) {}
    virtual void SetFocus(const char* app, const char* title) {}
    virtual void AppWindowOpened(const char* app, const char* title) {}
    virtual void SetResize(const char* app, int width, int height) {}
    virtual void SetOffline(int offline) {}
    virtual void SetAutostart(bool on) {}
    virtual void SetDesktopNotifications(bool on) {}
    virtual void SetHotkey(int id, const char* hotkey) {}
    virtual void StartExternalApp(const char* app, const char* param) {}
    virtual void SetDocking(int docking) {}
    virtual void ActiveUserRegState(bool on) {}
    virtual void DialDirectGsm(const char* number) {}
    virtual void ShowIfLocked(const char* text, bool show) {}
    virtual void ShowUnlock() {}
    virtual void AddLocalNotification(const char* id, int type, const char* title, const char* text,
                                      const char* smallIcon, const char* largeIcon, const char* soundUrl,
                                      const char* buttonTitle, const char* acceptTitle, const char* rejectTitle,
                                      const char* link) {}
    virtual void RemoveLocalNotification(const char* id) {}
    virtual void SoftwareUpdate() {}
    virtual void SetBadgeCount(const char* id, int count, const char* text) {}
    virtual void SetPushPassword(const char* password) {}
    // Webcams (the webcam provider); the context is the provider's, as text.
    virtual void DetectWebcams(const char* context) {}
    virtual void StartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) {}
    virtual void StopWebcam(const char* id) {}
    virtual void WebcamFullIntraRequest(const char* id) {}
    // One frame for the transcoding session of the slot (the video transcoder); the bytes are
    // copied. No data and all numbers 0 end the slot's session.
    virtual void VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len,
                                u32 width, u32 height, u32 stride, u32 flags, int from, int to) {}
    // Input injected into a shared screen by its remote viewer.
    virtual void KeyboardEvent(int key, bool keyDown) {}
    virtual void MouseEvent(int x, int y, bool right, bool keyDown) {}
    virtual void MouseWheelEvent(bool up) {}
    virtual void ContactsSearch(const char* id, const char* pattern) {}
    virtual void ContactsLookup(const char* id, const char* number, const char* prefixIntl, const char* prefixNtl,
                                const char* prefixSubs, const char* areaCode, const char* countryCode) {}
    virtual void WebserverGet(const char* id, const char* resourceName) {}
    virtual void WebserverGetSent(const char* id) {}
    // The UI quits the application.
    virtual void Shutdown() = 0;
    virtual void EmailLogs() {}
    virtual void ClearLogs() {}
    virtual void OrientationAdaptationOff(bool off) {}
    virtual void DisplayOnIfCharging(unsigned mode) {}
    virtual void StatusBarAppearance(unsigned a, unsigned b, unsigned c) {}
    virtual void RingInHeadset(bool on) {}
    virtual void HideFromNativeCallList(bool on) {}
    virtual void ActiveAfterClose(bool on) {}
    virtual void ActiveAfterCloseAsked(bool on) {}
    // The platform's call provider.
    virtual void CxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
                       int maximumCallsPerCallGroup) {}
    virtual void CxReportNewIncomingCall(const char* id, const char* number, const char* name, const char* transfer,
                                         const char* called, bool f0, bool f1, bool f2, bool f3, bool f4) {}
    virtual void CxReportOutgoingCallConnecting(const char* id) {}
    virtual void CxReportOutgoingCallConnected(const char* id) {}
    virtual void CxReportCallUpdated(const char* id, const char* number, const char* name, const char* transfer,
                                     const char* called, bool f0, bool f1, bool f2, bool f3, bool f4) {}
    virtual void CxReportCallEnded(const char* id, int reason) {}
    virtual void CxRequestStartCall(const char* id, const char* number, const char* name, bool video) {}
    virtual void CxRequestEndCall(const char* id) {}
    virtual void CxRequestSetHeldCall(const char* id, bool held) {}
    virtual void CxRequestSetMutedCall(const char* id, bool muted) {}
    virtual void CxRequestSetGroupCall(const char* id, const char* with) {}
    virtual void CxRequestPlayDtmf(const char* id, const char* digits) {}
    // Writes cert.pem into the data directory, then tells the UI the text.
    virtual void WriteCertificateFile(const char* text, const void* bytes, u32 len) {}
    // The configuration profile of a PEM certificate: returns its length, and writes it into dest
    // when dest is not null and capacity holds it; 0 when the certificate has no PEM body.
    virtual size_t BuildCertificateProfile(char* dest, size_t capacity, const char* cert, size_t len) { return 0; }
    virtual void StartScreenCapture() {}
    virtual void StopScreenCapture() {}
    virtual void RccAppConnected(bool on) {}

protected:
    ~UAppClientMain() = default;
};
