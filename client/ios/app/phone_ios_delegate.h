#pragma once
// The application delegate: brings the process up (the objects of the shell and the URL handler
// before launching finishes; the Documents folders, the user defaults, the ringtone catalogues,
// the cursor cache and the core thread after), starts the user-interface side once the user has
// answered the permission questions (notification categories and authorisation, the start-call
// intent, reachability), follows activation, and quits: a termination request becomes
// "CPU/SHUTDOWN" for the core, answered by the core's reset notification or, 2.0 s later, by the
// fallback, which stops the core thread and ends the application. Main thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "client/ios/app/crash_reports.h"
#include "client/ios/app/delegate_hooks.h"
#include "client/ios/app/forms_delegate.h"
#include "client/ios/app/ios_forms.h"
#include "client/ios/app/system_power_context.h"
#include "client/ios/ios_async/async_queue.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/shell/delegate_state.h"
#include "client/ios/shell/json_io.h"
#include "client/ios/shell/shell_callable.h"
#include "video/camera/active_camera.h"
#include "platform/address_book/address_book.h"
#include "platform/app_bridge/usb_devices.h"
#include "platform/av_foundation/av_foundation.h"
#include "platform/call_kit/call_kit.h"
#include "platform/apple_events/apple_events.h"
#include "platform/application/application.h"
#include "platform/capture_access/capture_access.h"
#include "platform/intents/intents.h"
#include "platform/reachability/reachability.h"
#include "platform/serial_queue/serial_queue.h"
#include "platform/user_notifications/user_notifications.h"

struct IosPhone;
class TranscodingSession;

// A notification the delegate showed or withdraws: its identifier and user information, and
// which centre has it.
struct KeptNotification {
    std::string identifier;
    NotificationUserInfo userInfo;
    bool legacy = false;
};

class PhoneIosDelegate final : public UApplicationDelegate,
                         public IOSFormsDelegate,
                         public UIosAsyncSignal,
                         public UUserNotificationCenterDelegate,
                         public UActiveCameraEvents,
                         public UCxProviderDelegate {
public:
    explicit PhoneIosDelegate(IApplication* app);
    // dealloc: the USB watch, the display-sleep assertion, the power registration, the
    // reachability observation and the catalogues go.
    ~PhoneIosDelegate();
    PhoneIosDelegate(const PhoneIosDelegate&) = delete;
    PhoneIosDelegate& operator=(const PhoneIosDelegate&) = delete;

    // UApplicationDelegate
    void ApplicationWillFinishLaunching() override;
    void ApplicationDidFinishLaunching() override;
    void ApplicationWillResignActive() override;
    void ApplicationDidResignActive() override;
    void ApplicationWillBecomeActive() override;
    void ApplicationDidBecomeActive() override;
    ApplicationTerminateReply ApplicationShouldTerminate() override;
    void ApplicationWillTerminate() override;
    void ApplicationPerform(const char* method, const char* arg) override;

    // UIosAsyncSignal
    void IosAsyncSignalHandler(IosAsync* async) override;
    void* IosAsyncGetIdObj(int id) override;
    IosAsyncMethod IosAsyncResolve(const char* selector) override;

    // IOSFormsDelegate
    void formsSetLanguage() override;
    void formsSetFormsProperty(const char* key, const char* value) override;
    void formsVideoTranscode(int context, int timestamp, int duration, short sequenceDiff, byte* frame, u32 length,
                             int width, int height, int stride, int flags, int from, int to) override;
    void formsKeyboardEvent(int key, bool keyDown) override;
    void formsMouseEvent(int x, int y, bool right, bool keyDown) override;
    void formsMouseWheelEvent(bool up) override;
    void formsDetectWebcams(const char* context) override;
    void formsStartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) override;
    void formsStopWebcam(const char* id) override;
    void formsWebcamFullIntraRequest(const char* id) override;
    void formsCxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
                    int maximumCallsPerCallGroup) override;
    void formsCxReportNewIncomingCall(const char* callRef, const char* number, const char* name, const char* transfer,
                                      const char* called, int flags) override;
    void formsCxReportOutgoingCallConnecting(const char* callRef) override;
    void formsCxReportOutgoingCallConnected(const char* callRef) override;
    void formsCxReportCallUpdated(const char* callRef, const char* number, const char* name, const char* transfer,
                                  const char* called, int flags) override;
    void formsCxReportCallEnded(const char* callRef, int reason) override;
    void formsCxRequestStartCall(const char* callRef, const char* number, const char* name, bool video) override;
    void formsCxRequestEndCall(const char* callRef) override;
    void formsCxRequestSetHeldCall(const char* callRef, bool held) override;
    void formsCxRequestSetMutedCall(const char* callRef, bool muted) override;
    void formsCxRequestSetGroupCall(const char* callRef, const char* with) override;
    void formsCxRequestPlayDTMF(const char* callRef, const char* digits) override;

    // UCxProviderDelegate: the user's actions on calls go to the core.
    void performStartCallAction(ICxProvider* provider, const CxAction& action) override;
    void performAnswerCallAction(ICxProvider* provider, const CxAction& action) override;
    void performEndCallAction(ICxProvider* provider, const CxAction& action) override;
    void performSetHeldCallAction(ICxProvider* provider, const CxAction& action) override;
    void performSetMutedCallAction(ICxProvider* provider, const CxAction& action) override;
    void performSetGroupCallAction(ICxProvider* provider, const CxAction& action) override;
    void performPlayDTMFCallAction(ICxProvider* provider, const CxAction& action) override;
    void didActivateAudioSession(ICxProvider* provider) override;
    void didDeactivateAudioSession(ICxProvider* provider) override;

    // The call provider's bookkeeping: at most two released calls older than 30 s stay listed.
    void obsoleteCxCalls();
    static int formsCxCallErrorMap(const CxError& error);
    // The forms property of the registration: unclaimed incoming calls are checked with the core
    // and, 2 s later, ended as answered elsewhere.
    void UnclaimedIncomingCallCheck();
    void clear_unclaimed_calls_runnable();
    void setMicrophoneMute_();
    void setMicrophoneUnmute_();
    // Without an identifier: the first call not released.
    void performAudioRouteChanged_(const std::optional<CxUuid>& callUuid, const std::string& route);
    static CxHandle HandleOfNumber(const char* number);

    // Call presentation and the audio route, as the call audio device reports them.
    void onCallPresentationStart_();
    void onCallPresentationEnd_();
    void onHandsetStart_();
    void onHandsetEnd_();
    void onSpeakerphoneStart_();
    void onSpeakerphoneEnd_();
    void onHeadsetStart_();
    void onHeadsetEnd_();
    void onVideoStart_() { state.videoUp = true; }
    void onVideoEnd_() { state.videoUp = false; }
    void onCommunicationStart_() {}
    void onCommunicationEnd_() {}
    void audioFocusLoss_();
    void audioFocusGain_();
    // No call or message list is kept on this platform, nor is there a proximity sensor.
    bool calls_to_display_();
    bool messages_to_display_();
    void updateProximitySensor_();
    void checkNotifyCall() {}
    void checkNotifyMessage() {}
    void checkNotifyObsolete() {}

    // Tone tags of the ringtone catalogues: the title (at most toneTitleSize - 1 bytes, a longer
    // one is cut) and the sound file.
    static constexpr size_t toneTitleSize = 256;
    static const char* tone_title_from_ident(const char* ident, const char* tones, char* title_buffer);
    static std::string tone_path_from_ident(const char* ident, bool notification_tone);

    // Dialling: the telephone system or the mobile network, by the dial location and the
    // mobile-network properties.
    void registrationState(int stateValue);
    bool no_media_call_mode_();
    void updateNoMediaCall();
    void dialContact_(const std::string& number);
    void transferToContact_(const std::string& number);
    void dialNumber_(const char* number);
    void dialGSM(const std::string& number, const std::string& pbxNumber);
    void dialDirectGSM(const std::string& number);
    void dialGSMTimeout();
    // Links and call intents. The URL is absent when the system gave none.
    bool shouldOpenURL(const std::optional<std::string>& url, const std::string& sourceApplication);
    bool openURL(const std::optional<std::string>& url, const std::string& sourceApplication);
    static bool handlerForIntent(const std::string& intentClassName);
    bool continueUserActivity(const UserActivity& activity);
    // Serves one loopback page whose refresh opens the mobile start scheme (nothing calls it
    // here); blocks for up to two seconds.
    void restartViaRedirect();
    static std::string stripNonASCII(const std::string& text);

    // Headset and reachability polled once a second while active; a second start replaces the chain.
    void startPolling();
    void stopPolling();
    void pollTimeout();
    void pollHeadset();

    // Settings the core asks for.
    void formsSetAutostart(bool on) override;
    void formsSetOffline(int offlineAfterMs) override;
    void offlineTimerTimeout();
    // The user's idle time in units of 2^30 ns (about 1.07 s); -1 when unknown.
    static int64_t SystemIdleTime();
    void forms_event_call_error_(const char* callRef, int error);
    // A contacts answer for the core: event 15 (lookup) or else 13 (search), with the reference
    // and a JSON object naming the kind.
    void forms_event_contacts_search_result(int event, const char* ref);
    // A colour by its 0xRRGGBB value, each part 0..1, opaque.
    struct DeviceColor {
        double red, green, blue, alpha;
    };
    static DeviceColor colorRGB(int rgb);
    // An address-book person's picture; none when it has none or the book fails reading it.
    static std::optional<std::vector<uint8_t>> ABPersonCopyImageData(IABPerson* person);
    static bool ABPersonHasImageData(IABPerson* person);
    // The process-wide flags of the properties "CPU/LOG-BROWSER" and "FORMS/RING-IN-HEADSET".
    static bool LogBrowser();
    static bool RingInHeadset();
    static void ClearProcessFlags();

    // Local notifications, badge and toasts.
    void formsAddLocalNotification(const char* ref, int type, const char* title, const char* text,
                                   const char* smallIcon, const char* largeIcon, const char* soundUrl,
                                   const char* buttonTitle, const char* acceptTitle, const char* rejectTitle,
                                   const char* link) override;
    void formsRemoveLocalNotification(const char* ref) override;
    void formsSetBadgeCount(const char* ref, int count, const char* text) override;
    // Every kept notification whose "callRef" starts with ref, from the lists and the centres.
    void removeLocalNotification(const std::string& ref);
    // Everything the centres show or will show; the lists stay.
    void cancelAllLocalNotifications();
    void badgeUpdate();
    // The picture at url saved into Documents/Downloads: its path, or nothing with the error.
    std::optional<std::string> fileFromURL(const std::string& url, std::string* error);
    void formsShowToast(const std::string& text);
    void formsToastGone();
    ShellText formsActiveToastText() const { return state.toastText; }
    void showToast_(const std::string& text) { formsShowToast(text); }
    // The answer to the address-book warning: told to the core once, then the UI start goes on.
    void alertViewReturnCode(int returnCode);
    // UUserNotificationCenterDelegate: the user's answers go to the core.
    bool shouldPresentNotification(const LegacyNotification& notification) override;
    unsigned willPresentNotification(const NotificationRequest& request) override;
    void didReceiveNotificationResponse(const NotificationResponse& response, std::function<void()> complete) override;
    void didActivateNotification(const LegacyNotification& notification, int activationType,
                                 const std::string& replyText) override;
    void didDismissAlert(const LegacyNotification& notification) override;
    // A local notification delivered to the application: only logged.
    void didReceiveLocalNotification(const LegacyNotification& notification);
    // A plain user information passes; a pushed one is deciphered with the password.
    static std::optional<NotificationUserInfo> decryptNotificationPayload(
        const NotificationUserInfo& userInfo, const std::optional<std::string>& pushPassword);

    // Push payloads (the payload text under "payloadData") and the configuration file.
    void registerForRemoteNotification();
    // Whether the user allows alerts of remote notifications.
    bool isPushNotificationOn();
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    void didReceiveRemoteNotification(const NotificationUserInfo& userInfo);
    // False once a badge, notification or withdrawal was handled; true otherwise.
    bool onMessageReceived(const NotificationUserInfo& userInfo, std::function<void()> completion);
    bool push_autostart();
    std::optional<std::string> push_password();
    std::optional<std::string> selected_ringtone();
    bool address_book_inaccessible_warned();
    std::vector<uint8_t> apnToken;

    // Webcams: every capture device of video as UI event 6 (front cameras first).
    void ReportWebcams(const char* context);
    bool cameraFacingFront(const char* uniqueID);
    // Starts or stops every camera on the video queue as its start flag (and the blanking) says.
    void configureVideoSessions();
    // Front cameras stay stopped from now on (nothing schedules it on this platform).
    void blankCamerasTimeout();
    // The display's orientation is not followed on this platform.
    void startOrientationMonitoring_() {}
    void stopOrientationMonitoring_() {}
    void forms_event_webcam_added_(const char* uniqueID, bool facingFront, int orientation, const char* context,
                                   const char* description);
    void forms_event_webcam_removed_(const char* uniqueID);
    void forms_event_webcam_query_result_(const char* context);
    void forms_event_webcam_failed_(const char* uniqueID, const char* context);
    // UActiveCameraEvents: a camera's picture as UI event 11.
    bool CameraSample(const char* uniqueID, u32 timestamp, const byte* data, u32 length, int width, int height,
                      int pitch, int format) override;
    // Watches the USB bus (once): webcams present and arriving are reported as added (UI event
    // 6), their removal as removed (UI event 7). Hot-plugged cameras reach the core only this way.
    void StartUsbDeviceDetection();

    void init_system();
    void start_system();
    // Runs to the end, or stops at a permission question; the answer runs it again.
    void try_start_ui();
    void forms_event_shutdown_(unsigned reason);
    void forms_event_open_permalink_(const std::string& link);
    void shutdown_no_response_runnable();
    void onResetNotify_();
    // Whether the application stays active after its window closes (asks the user once).
    bool hideApplication();
    void unhideApplication();
    void handleGetURLEvent(const AppleEventDescriptor& event);

    // Network reachability and signalling state: the core hears of connectivity changes once the
    // UI has started; a one-shot timer (13 s with connectivity, else 1 s) ends the periodic
    // polling unless a call is being presented.
    void updateInterfaceWithReachability(IReachability* monitor, uint32_t ipAddress);
    void reachabilityChanged(IReachability* monitor);
    void pollReachability();
    void startReachabilityTask();
    void stopReachabilityTask();
    void reachabilityTaskTimeout();
    void updateKeepAlive();
    void onRegistrationCheckConfirm_();
    void onSignallingConnected_();
    void onSignallingDisconnected_();
    // Starts the headset vendor's SDK service from the local Application Support folder.
    void launchSenncomSDK_();
    // Deactivates the audio session once no call is left unreleased.
    void audioSessionMayDeactivate();

    // Log saving on (after 0.1 s, a chain of passes copies the log into the trace file each
    // second) or off; clearing the trace files at the next pass; the log files mailed.
    void save_log_(unsigned value);
    void save_log_runnable_();
    void clearLogs_();
    void email_logs_();

    // Registers the power callback with the context (a step of the UI start; once).
    void registerForSystemPower();

    // Answers of the UI's replies to the core (NO/YES of the Cocoa methods of the same names).
    bool applicationShouldTerminateAfterLastWindowClosed();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldOpenUntitledFile();
    bool applicationOpenUntitledFile();

    DelegateState state;
    DelegateHooks hooks;
    std::unique_ptr<IosEvent> ios_event;
    std::unique_ptr<IosAsync> ios_async;
    std::unique_ptr<IOSForms> forms;
    IosPhone* ios_phone = nullptr;
    // Camera and transcoding work.
    std::unique_ptr<PlatformSerialQueue> videoDispatchQueue;
    // One per transcoder slot of the core, made on the slot's first frame.
    std::vector<std::shared_ptr<TranscodingSession>> transcodingSessions;
    // One per camera the core started, in the order of their first start; never removed.
    std::vector<std::shared_ptr<ActiveCamera>> activeCameras;
    USBDevicesContext* usbDevicesContext = nullptr;
    SystemPowerContext* systemPowerContext = nullptr;
    std::unique_ptr<IReachability> internetReachability;
    std::unique_ptr<CrashReports> crashReports;
    // The system's call provider and its controller, while the core uses them.
    std::unique_ptr<ICxProvider> cxProvider;
    std::unique_ptr<ICxCallController> cxCallController;
    // The identifier of the user notification that launched the application, empty without one.
    std::string launchNotification;
    std::vector<KeptNotification> remoteLocalNotifications, pendingLocalNotifications, presentedLocalNotifications;
    int dialer_claim = 0;
    bool docking_switches_hook = false;
    std::string add_contact_name, add_contact_h323, add_contact_e164;

private:
    ShellLifeToken life;

public:
    // A line for the core's log.
    ShellCallable<void(const char*)> trc{life, this, &PhoneIosDelegate::trc_};
    ShellCallable<void(unsigned)> forms_event_shutdown{life, this, &PhoneIosDelegate::forms_event_shutdown_};
    ShellCallable<void(const std::string&)> forms_event_open_permalink{life, this,
                                                                       &PhoneIosDelegate::forms_event_open_permalink_};

private:
    void trc_(const char* text);
    // Moves what standard error got into the trace file (and on to the terminal), four times a
    // second until the shutdown.
    void FlushTrace();
    void CreateFolder(const std::string& path, const char* what);
    void Command(const char* key, const char* value);
    void SetWebStorageDefaults(const std::string& documents);
    void FillCursorCache();
    // Steps of try_start_ui: false while a permission question waits for the user.
    bool AskMicrophone();
    bool AskCamera();
    void AskAccess(CaptureMedia media, bool DelegateState::*granted);
    void RegisterNotifications();
    void DonateStartCallIntent();
    void StartReachability();
    void WithdrawRemoteLocalNotifications();
    bool VideoAuthorised();
    void ReleaseUsbDevices();
    void ReleaseSystemPower();
    void StopTranscoding();
    void SetUpWebcams();
    void StopWebcams();
    std::shared_ptr<ActiveCamera> FindCamera(const char* uniqueID);
    void Event(u32 index, std::initializer_list<IosArg> args);
    // Dialling and links.
    void SendMobility(const char* element, const std::string* pbxNumber, const bool* on);
    NetworkStatus InternetStatus();
    void OpenCommands(const std::string& commands);
    // Push payloads.
    void PushNotification(bool obsolete, const JsonIo& inner);
    void WithdrawPushed(const std::string& ref);
    bool AnnounceCall(const JsonIo* inner, std::function<void()> completion);
    // Display sleep is held while more requests to hold it than to let it go arrived.
    void DisablePowerSaving(bool on, const char* value);
    void ScheduleOfflineCheck(unsigned ms);
    // The user information of a notification the user answered, deciphered when pushed.
    std::optional<NotificationUserInfo> AnsweredUserInfo(const NotificationUserInfo& userInfo);
    void AnswerCall(const NotificationUserInfo& info, const char* logFormat, const std::string& action, u32 event,
                    const std::string* reply);
    // Call presentation: the hook cleared with the log text for the core; the lists to display.
    void ClearHook(const char* text);
    void DisplayCheck();
    bool PerformPresentation(const std::string& method);
    // Call provider.
    CxProviderConfiguration ProviderConfiguration(const char* ringtone);
    void CreateProvider(const CxProviderConfiguration& configuration);
    static CxCallUpdate CallUpdate(const char* number, const char* name, int flags);
    // By the core's reference (32 hexadecimal digits; anything else finds nothing), by the
    // provider's identifier.
    std::shared_ptr<CxCall> FindCxCallByRef(const char* callRef);
    std::shared_ptr<CxCall> FindCxCallById(const CxUuid& uuid);
    std::shared_ptr<CxCall> FirstUnknownCxCall();
    static std::string CxRef(const CxCall& call);
    static std::string ErrorText(const CxError& error);
    void ReportCallEndedDelayed(const CxUuid& uuid, int reason);
    void ScheduleClearUnclaimedCalls(unsigned ms);
    // One action in a transaction; a failure is logged with what and, unless errorEvent is 0,
    // sent to the core; done runs when the system accepted it.
    void RequestTransaction(const CxAction& action, const char* what, const std::string& ref, u32 errorEvent,
                            std::function<void()> done);
    static std::vector<uint8_t> BundleResource(const char* name, const char* type);

    IApplication* app;
    uint64_t shutdownRunnable = 0;
    uint64_t traceFlush = 0;
    uint64_t reachabilityTimer = 0;
    uint64_t clearUnclaimedRunnable = 0;
    uint64_t toastGone = 0;
    uint64_t dialGsmTimeout = 0;
    uint64_t offlineTimer = 0;
    uint64_t pollTimer = 0;
    uint64_t saveLogRunnable = 0;
    bool coreStopped = false;
};
