#include "platform/call_kit/call_kit.h"

#include <algorithm>
#include <mutex>

#include "platform/call_kit/call_kit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

namespace {

class Provider;

struct System {
    std::mutex lock;
    bool present = true;
    std::vector<std::string> records;
    std::optional<CxError> failIncoming, failTransaction;
    std::vector<Provider*> providers;  // live ones, oldest first

    void Record(std::string line)
    {
        PlatformLog("CallKit %s", line.c_str());
        std::lock_guard<std::mutex> g(lock);
        records.push_back(std::move(line));
    }
    std::optional<CxError> Take(std::optional<CxError>& slot)
    {
        std::lock_guard<std::mutex> g(lock);
        std::optional<CxError> e;
        e.swap(slot);
        return e;
    }
};

System& Sys()
{
    static System s;
    return s;
}

std::string Flag(bool b)
{
    return b ? "1" : "0";
}

std::string UpdateText(const CxCallUpdate& u)
{
    return std::to_string(u.remoteHandle.type) + ":" + u.remoteHandle.value + " '" + u.localizedCallerName +
           "' video=" + Flag(u.hasVideo) + " dtmf=" + Flag(u.supportsDTMF) + " hold=" + Flag(u.supportsHolding) +
           " group=" + Flag(u.supportsGrouping) + " ungroup=" + Flag(u.supportsUngrouping);
}

std::string ActionText(const CxAction& a)
{
    std::string uuid = PlatformCxUuidText(a.callUUID);
    switch (a.kind) {
    case CxActionKind::StartCall:
        return "start " + uuid + " " + std::to_string(a.handle.type) + ":" + a.handle.value + " '" +
               a.contactIdentifier + "' video=" + Flag(a.video);
    case CxActionKind::AnswerCall: return "answer " + uuid;
    case CxActionKind::EndCall: return "end " + uuid;
    case CxActionKind::SetHeldCall: return "held " + uuid + " " + Flag(a.onHold);
    case CxActionKind::SetMutedCall: return "muted " + uuid + " " + Flag(a.muted);
    case CxActionKind::SetGroupCall:
        return "group " + uuid + " " + (a.callUUIDToGroupWith ? PlatformCxUuidText(*a.callUUIDToGroupWith) : "none");
    case CxActionKind::PlayDTMFCall: return "dtmf " + uuid + " " + a.digits + " type=" + std::to_string(a.type);
    }
    return "?";
}

std::string ConfigurationText(const CxProviderConfiguration& c)
{
    std::string types;
    for (int t : c.supportedHandleTypes) types += (types.empty() ? "" : ",") + std::to_string(t);
    return "'" + c.localizedName + "' ringtone=" + c.ringtoneSound + " icon=" +
           std::to_string(c.iconTemplateImageData.size()) + " video=" + Flag(c.supportsVideo) +
           " groups=" + std::to_string(c.maximumCallGroups) + " perGroup=" +
           std::to_string(c.maximumCallsPerCallGroup) + " handles=" + types;
}

void Answer(CxComplete completion, std::optional<CxError> error)
{
    if (!completion) return;
    PlatformMainQueueAsync([completion, error] { completion(error); });
}

class Provider : public ICxProvider {
public:
    explicit Provider(const CxProviderConfiguration& c) : config(c)
    {
        Sys().Record("provider " + ConfigurationText(c));
        std::lock_guard<std::mutex> g(Sys().lock);
        Sys().providers.push_back(this);
    }
    ~Provider() override
    {
        std::lock_guard<std::mutex> g(Sys().lock);
        auto& p = Sys().providers;
        p.erase(std::remove(p.begin(), p.end(), this), p.end());
    }
    void setDelegate(UCxProviderDelegate* d) override
    {
        Sys().Record(d ? "delegate" : "delegate none");
        std::lock_guard<std::mutex> g(Sys().lock);
        delegate = d;
    }
    UCxProviderDelegate* Delegate()
    {
        std::lock_guard<std::mutex> g(Sys().lock);
        return delegate;
    }
    const CxProviderConfiguration& configuration() const override { return config; }
    void setConfiguration(const CxProviderConfiguration& c) override
    {
        Sys().Record("configuration " + ConfigurationText(c));
        config = c;
    }
    void reportNewIncomingCall(const CxUuid& uuid, const CxCallUpdate& update, CxComplete completion) override
    {
        Sys().Record("incoming " + PlatformCxUuidText(uuid) + " " + UpdateText(update));
        Answer(std::move(completion), Sys().Take(Sys().failIncoming));
    }
    void reportCallUpdated(const CxUuid& uuid, const CxCallUpdate& update) override
    {
        Sys().Record("updated " + PlatformCxUuidText(uuid) + " " + UpdateText(update));
    }
    void reportOutgoingCallStartedConnecting(const CxUuid& uuid) override
    {
        Sys().Record("connecting " + PlatformCxUuidText(uuid));
    }
    void reportOutgoingCallConnected(const CxUuid& uuid) override
    {
        Sys().Record("connected " + PlatformCxUuidText(uuid));
    }
    void reportCallEnded(const CxUuid& uuid, int reason) override
    {
        Sys().Record("ended " + PlatformCxUuidText(uuid) + " " + std::to_string(reason));
    }

private:
    CxProviderConfiguration config;
    UCxProviderDelegate* delegate = nullptr;
};

class Controller : public ICxCallController {
public:
    void requestTransaction(const CxTransaction& t, CxComplete completion) override
    {
        std::string line = "transaction";
        for (size_t i = 0; i < t.actions.size(); i++) line += (i ? ", " : " ") + ActionText(t.actions[i]);
        Sys().Record(line);
        Answer(std::move(completion), Sys().Take(Sys().failTransaction));
    }
};

// The delegate of the newest provider, called on the main queue.
void OnDelegate(std::function<void(ICxProvider*, UCxProviderDelegate*)> call)
{
    PlatformMainQueueAsync([call] {
        Provider* provider = nullptr;
        {
            std::lock_guard<std::mutex> g(Sys().lock);
            if (!Sys().providers.empty()) provider = Sys().providers.back();
        }
        if (!provider) return;
        if (UCxProviderDelegate* d = provider->Delegate()) call(provider, d);
    });
}

}  // namespace

void CxAction::fulfill() const
{
    Sys().Record("fulfil " + ActionText(*this));
}

void CxAction::fail() const
{
    Sys().Record("fail " + ActionText(*this));
}

bool PlatformCxProviderClassExists()
{
    std::lock_guard<std::mutex> g(Sys().lock);
    return Sys().present;
}

std::unique_ptr<ICxProvider> PlatformCxProviderCreate(const CxProviderConfiguration& configuration)
{
    if (!PlatformCxProviderClassExists()) return nullptr;
    return std::make_unique<Provider>(configuration);
}

std::unique_ptr<ICxCallController> PlatformCxCallControllerCreate()
{
    if (!PlatformCxProviderClassExists()) return nullptr;
    return std::make_unique<Controller>();
}

void PlatformCxSetPresent(bool present)
{
    std::lock_guard<std::mutex> g(Sys().lock);
    Sys().present = present;
}

std::vector<std::string> PlatformCxTakeRecords()
{
    std::lock_guard<std::mutex> g(Sys().lock);
    std::vector<std::string> r;
    r.swap(Sys().records);
    return r;
}

void PlatformCxFailNextIncoming(const CxError& error)
{
    std::lock_guard<std::mutex> g(Sys().lock);
    Sys().failIncoming = error;
}

void PlatformCxFailNextTransaction(const CxError& error)
{
    std::lock_guard<std::mutex> g(Sys().lock);
    Sys().failTransaction = error;
}

void PlatformCxPerform(const CxAction& action)
{
    OnDelegate([action](ICxProvider* p, UCxProviderDelegate* d) {
        switch (action.kind) {
        case CxActionKind::StartCall: d->performStartCallAction(p, action); break;
        case CxActionKind::AnswerCall: d->performAnswerCallAction(p, action); break;
        case CxActionKind::EndCall: d->performEndCallAction(p, action); break;
        case CxActionKind::SetHeldCall: d->performSetHeldCallAction(p, action); break;
        case CxActionKind::SetMutedCall: d->performSetMutedCallAction(p, action); break;
        case CxActionKind::SetGroupCall: d->performSetGroupCallAction(p, action); break;
        case CxActionKind::PlayDTMFCall: d->performPlayDTMFCallAction(p, action); break;
        }
    });
}

void PlatformCxActivateAudioSession(bool active)
{
    OnDelegate([active](ICxProvider* p, UCxProviderDelegate* d) {
        if (active) d->didActivateAudioSession(p);
        else d->didDeactivateAudioSession(p);
    });
}

std::string PlatformCxUuidText(const CxUuid& uuid)
{
    static const char digits[] = "0123456789abcdef";
    std::string t;
    for (uint8_t b : uuid) {
        t += digits[b >> 4];
        t += digits[b & 15];
    }
    return t;
}

void PlatformCxReset()
{
    std::lock_guard<std::mutex> g(Sys().lock);
    Sys().present = true;
    Sys().records.clear();
    Sys().failIncoming.reset();
    Sys().failTransaction.reset();
}
