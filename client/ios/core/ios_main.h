#pragma once
// The UI's stand-in on the core thread: it reads the wake-up pipe and carries out what the
// request word asks (events of the UI ring, network reset, audio-session change), wakes the
// main thread once per loop pass when operations were posted for it, runs the graceful shutdown
// with its 1800 ms grace, and passes what the services tell the UI on as operations.
#include <initializer_list>

#include "appsharing/remote_control/remote_keyboard.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/main_requests.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/timer.h"
#include "services/app_plugin_main.h"
#include "client/ios/core/webcam_events.h"
#include "video/camera/webcam_provider.h"
#include "video/video_transcoder.h"

class IoMux;
class ios_main_shutdown_timer : public ITimer {
public:
    using ITimer::ITimer;
};

class ios_main : public UIoContext,
                 public IIoMainLoopExtension,
                 public UAppClientMain,
                 public UTimerSubclass<ios_main_shutdown_timer>,
                 public UMainRequests,
                 public UVideoTranscodeRequests,
                 public URemoteKeyboard,
                 public UWebcamRequests {
public:
    explicit ios_main(IoMux* mux);
    ~ios_main() override;

    void IoContextNotify(bool readable, bool writable) override;
    void BeforePoll(int timeoutMs) override;
    void TimerOnTimeout(ios_main_shutdown_timer* timer) override;
    void MainNetworkReset() override;
    void MainAudioSessionChange() override;

    // UAppClientMain: each operation goes to the forms bridge on the main thread through the
    // operation ring.
    void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                         u8 disableHexdumps, UDebugLogFlags* source) override;
    void SetCertificate(const char* cert) override;
    void WebserverStarted(const char* webserver, const char* webserverUrl, const char* startFixCertUrl) override;
    // The three form texts in the language of the given column (clamped to the table).
    void SetLanguage(int language) override;
    void RasRegistrationCheckConfirm() override;
    void DisablePowerSaving(bool on) override;
    void SetFocus(const char* app, const char* title) override;
    void AppWindowOpened(const char* app, const char* title) override;
    void SetResize(const char* app, int width, int height) override;
    void SetOffline(int offline) override;
    void SetAutostart(bool on) override;
    void SetDesktopNotifications(bool on) override;
    void SetHotkey(int id, const char* hotkey) override;
    void StartExternalApp(const char* app, const char* param) override;
    void SetDocking(int docking) override;
    void ActiveUserRegState(bool on) override;
    void DialDirectGsm(const char* number) override;
    void ShowIfLocked(const char* text, bool show) override;
    void ShowUnlock() override;
    void AddLocalNotification(const char* id, int type, const char* title, const char* text, const char* smallIcon,
                              const char* largeIcon, const char* soundUrl, const char* buttonTitle,
                              const char* acceptTitle, const char* rejectTitle, const char* link) override;
    void RemoveLocalNotification(const char* id) override;
    void SoftwareUpdate() override;
    void SetBadgeCount(const char* id, int count, const char* text) override;
    void SetPushPassword(const char* password) override;
    void DetectWebcams(const char* context) override;
    void StartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) override;
    void StopWebcam(const char* id) override;
    void WebcamFullIntraRequest(const char* id) override;
    void VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len, u32 width,
                        u32 height, u32 stride, u32 flags, int from, int to) override;
    void KeyboardEvent(int key, bool keyDown) override;
    void MouseEvent(int x, int y, bool right, bool keyDown) override;
    void MouseWheelEvent(bool up) override;
    void ContactsSearch(const char* id, const char* pattern) override;
    void ContactsLookup(const char* id, const char* number, const char* prefixIntl, const char* prefixNtl,
                        const char* prefixSubs, const char* areaCode, const char* countryCode) override;
    void WebserverGet(const char* id, const char* resourceName) override;
    void WebserverGetSent(const char* id) override;
    void Shutdown() override;
    void EmailLogs() override;
    void ClearLogs() override;
    void OrientationAdaptationOff(bool off) override;
    void DisplayOnIfCharging(unsigned mode) override;
    void StatusBarAppearance(unsigned a, unsigned b, unsigned c) override;
    void RingInHeadset(bool on) override;
    void HideFromNativeCallList(bool on) override;
    void ActiveAfterClose(bool on) override;
    void ActiveAfterCloseAsked(bool on) override;
    void CxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
               int maximumCallsPerCallGroup) override;
    void CxReportNewIncomingCall(const char* id, const char* number, const char* name, const char* transfer,
                                 const char* called, bool f0, bool f1, bool f2, bool f3, bool f4) override;
    void CxReportOutgoingCallConnecting(const char* id) override;
    void CxReportOutgoingCallConnected(const char* id) override;
    void CxReportCallUpdated(const char* id, const char* number, const char* name, const char* transfer,
                             const char* called, bool f0, bool f1, bool f2, bool f3, bool f4) override;
    void CxReportCallEnded(const char* id, int reason) override;
    void CxRequestStartCall(const char* id, const char* number, const char* name, bool video) override;
    void CxRequestEndCall(const char* id) override;
    void CxRequestSetHeldCall(const char* id, bool held) override;
    void CxRequestSetMutedCall(const char* id, bool muted) override;
    void CxRequestSetGroupCall(const char* id, const char* with) override;
    void CxRequestPlayDtmf(const char* id, const char* digits) override;
    void WriteCertificateFile(const char* text, const void* bytes, u32 len) override;
    size_t BuildCertificateProfile(char* dest, size_t capacity, const char* cert, size_t len) override;
    void StartScreenCapture() override;
    void StopScreenCapture() override;
    void RccAppConnected(bool on) override;

    // The UI's "CPU/SHUTDOWN": every shutdown handler is asked to stop, and told after 1800 ms
    // that its time is up.
    void MainGracefulShutdown();

private:
    // Posts the operation to the forms bridge (object id 0, put in front of the arguments).
    void Post(IosAsyncOp op, std::initializer_list<IosArg> args);
    void SetFormsProperty(const char* key, const char* value);
    void SetFormsFlag(const char* key, bool on);
    void PostFormTexts(IosAsyncOp op, int column);

    IoMux* mux;
    ios_main_shutdown_timer shutdownTimer;
    WebcamEvents webcamEvents;
};

// The ios_main of the running core, null when none. Core thread.
extern ios_main* theIosMain;
