#pragma once
// The system's call provider as the shell sees it: a provider that the application tells about
// its calls, and a call controller that asks the system for changes of a call in transactions.
// The system answers with actions on the provider's delegate. The provider, its delegate and the
// controller live on the main queue: completions and actions arrive there. A system without the
// provider classes gives no objects (the create functions return null).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using CxUuid = std::array<uint8_t, 16>;

// Handle types as the framework numbers them.
constexpr int cxHandleTypeGeneric = 1;
constexpr int cxHandleTypePhoneNumber = 2;
constexpr int cxHandleTypeEmailAddress = 3;

// End reasons of a call reported ended.
constexpr int cxEndedReasonFailed = 1;
constexpr int cxEndedReasonRemoteEnded = 2;
constexpr int cxEndedReasonUnanswered = 3;
constexpr int cxEndedReasonAnsweredElsewhere = 4;
constexpr int cxEndedReasonDeclinedElsewhere = 5;

constexpr int cxPlayDTMFSingleTone = 1;

struct CxHandle {
    int type = cxHandleTypeGeneric;
    std::string value;
};

struct CxCallUpdate {
    CxHandle remoteHandle;
    std::string localizedCallerName;
    bool hasVideo = false;
    bool supportsDTMF = false;
    bool supportsHolding = false;
    bool supportsGrouping = false;
    bool supportsUngrouping = false;
};

struct CxProviderConfiguration {
    std::string localizedName;
    std::string ringtoneSound;
    std::vector<uint8_t> iconTemplateImageData;
    bool supportsVideo = false;
    int maximumCallGroups = 0;
    int maximumCallsPerCallGroup = 0;
    std::set<int> supportedHandleTypes;
};

// An error of the framework: its domain and code.
struct CxError {
    std::string domain;
    int code = 0;
};
using CxComplete = std::function<void(const std::optional<CxError>& error)>;

enum class CxActionKind { StartCall, AnswerCall, EndCall, SetHeldCall, SetMutedCall, SetGroupCall, PlayDTMFCall };

// One action of a transaction, or one the system performs on the provider's delegate. The
// fields its kind does not use stay at their defaults.
class CxAction {
public:
    CxActionKind kind = CxActionKind::EndCall;
    CxUuid callUUID{};
    CxHandle handle;                  // start
    std::string contactIdentifier;    // start
    bool video = false;               // start
    bool onHold = false;              // held
    bool muted = false;               // muted
    std::optional<CxUuid> callUUIDToGroupWith;  // group
    std::string digits;               // DTMF
    int type = 0;                     // DTMF

    // The application has carried the action out (recorded by the system).
    void fulfill() const;
    void fail() const;
};

struct CxTransaction {
    std::vector<CxAction> actions;
    void addAction(const CxAction& action) { actions.push_back(action); }
};

class ICxProvider;

// What the provider tells its delegate, on the main queue.
class UCxProviderDelegate {
public:
    virtual void providerDidReset(ICxProvider* provider) {}
    virtual void providerDidBegin(ICxProvider* provider) {}
    virtual void performStartCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performAnswerCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performEndCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performSetHeldCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performSetMutedCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performSetGroupCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void performPlayDTMFCallAction(ICxProvider* provider, const CxAction& action) = 0;
    virtual void timedOutPerformingAction(ICxProvider* provider, const CxAction& action) {}
    virtual void didActivateAudioSession(ICxProvider* provider) = 0;
    virtual void didDeactivateAudioSession(ICxProvider* provider) = 0;

protected:
    ~UCxProviderDelegate() = default;
};

class ICxProvider {
public:
    virtual ~ICxProvider() = default;
    // The delegate hears of actions on the main queue; null detaches it.
    virtual void setDelegate(UCxProviderDelegate* delegate) = 0;
    virtual const CxProviderConfiguration& configuration() const = 0;
    virtual void setConfiguration(const CxProviderConfiguration& configuration) = 0;
    // The completion runs on the main queue, with an error when the system refused the call.
    virtual void reportNewIncomingCall(const CxUuid& uuid, const CxCallUpdate& update, CxComplete completion) = 0;
    virtual void reportCallUpdated(const CxUuid& uuid, const CxCallUpdate& update) = 0;
    // Dates are always now here.
    virtual void reportOutgoingCallStartedConnecting(const CxUuid& uuid) = 0;
    virtual void reportOutgoingCallConnected(const CxUuid& uuid) = 0;
    virtual void reportCallEnded(const CxUuid& uuid, int reason) = 0;
};

class ICxCallController {
public:
    virtual ~ICxCallController() = default;
    // The completion runs on the main queue, with an error when the system refused it.
    virtual void requestTransaction(const CxTransaction& transaction, CxComplete completion) = 0;
};

// Whether the system has the provider classes.
bool PlatformCxProviderClassExists();
std::unique_ptr<ICxProvider> PlatformCxProviderCreate(const CxProviderConfiguration& configuration);
std::unique_ptr<ICxCallController> PlatformCxCallControllerCreate();
