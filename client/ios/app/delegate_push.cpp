// Push payloads: remote notifications that show or withdraw user notifications, set the badge
// or announce an incoming call to the call provider; and the configuration file of the
// Documents folder that holds the push password and a few options (never logged: it holds the
// password).
#include <sys/random.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/shell/cx_uuid.h"
#include "client/ios/shell/notification_category.h"
#include "client/ios/shell/push_payload.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "platform/dock_tile/dock_tile.h"
#include "sdk/common/base/bounded_file.h"

namespace {

// Tokens longer than this are logged cut: the line stays bounded.
constexpr size_t tokenLogBytes = 127;

// A few options and a password: anything larger is no configuration file of ours.
constexpr size_t configBytes = 1 << 20;

// The configuration file, read anew on every use; nothing (the defaults) when it is missing, no
// regular file of at most configBytes, or no JSON object.
std::unique_ptr<JsonIo> ReadConfig()
{
    std::string text, why;
    if (!ReadBoundedFile(DocumentsDirectory() + "/config.json", configBytes, &text, &why)) {
        if (errno != ENOENT) ios_printf("config.json not read (%s): the defaults hold", why.c_str());
        return nullptr;
    }
    auto doc = std::make_unique<JsonIo>();
    if (!ReadJsonObject(text, doc.get())) return nullptr;
    return doc;
}

bool BareTrue(const JsonIo& doc, uint16_t base, const char16_t* name)
{
    const std::u16string* v = doc.get_value(base, 0, std::u16string(name));
    return v && *v == u"true";
}

std::string Member(const JsonIo& doc, const char16_t* name)
{
    return JsonText(doc, 0, name).value_or("");
}

// The first non-empty of the members.
std::string FirstOf(const JsonIo& doc, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names) {
        std::string v = Member(doc, n);
        if (!v.empty()) return v;
    }
    return "";
}

void SetBadge(const std::u16string& badge)
{
    if (!DockTileExists()) return;
    unsigned long count = strtoul(ShellTextUtf8(badge).c_str(), nullptr, 10);
    if (count) {
        DockTileSetBadgeLabel(ShellFormat("%u", (unsigned)count));
        return;
    }
    DockTileSetBadgeLabel(std::string("0"));
    DockTileSetBadgeLabel(std::nullopt);
}

}  // namespace

bool PhoneIosDelegate::push_autostart()
{
    std::unique_ptr<JsonIo> config = ReadConfig();
    if (!config) return false;
    uint16_t option = config->get_object(0, std::u16string(u"noPushAutostart"));
    return !(option != JsonIo::NONE && BareTrue(*config, option, u"value"));
}

std::optional<std::string> PhoneIosDelegate::push_password()
{
    std::unique_ptr<JsonIo> config = ReadConfig();
    std::optional<std::string> password = config ? JsonText(*config, 0, u"pushPassword") : std::nullopt;
    // The file's text holds secrets: it is never logged.
    if (!password) ios_printf("no password");
    return password;
}

std::optional<std::string> PhoneIosDelegate::selected_ringtone()
{
    std::unique_ptr<JsonIo> config = ReadConfig();
    if (!config) return std::nullopt;
    uint16_t storage = config->get_object(0, std::u16string(u"localStorage"));
    if (storage == JsonIo::NONE) return std::nullopt;
    std::optional<std::string> selected = JsonText(*config, storage, u"ringerSelectedRingtones");
    if (!selected) return std::nullopt;
    JsonIo inner;
    if (!ReadJsonObject(*selected, &inner)) return std::nullopt;
    uint16_t list = inner.get_array(0, std::u16string(u"ringtones"));
    if (list == JsonIo::NONE) return std::nullopt;
    uint16_t first = inner.get_first(JsonIo::ANY, list);
    if (first == JsonIo::NONE) return std::nullopt;
    return JsonText(inner, first, u"ringtone");
}

bool PhoneIosDelegate::address_book_inaccessible_warned()
{
    std::unique_ptr<JsonIo> config = ReadConfig();
    return config && BareTrue(*config, 0, u"addressBookInaccessibleWarned");
}

void PhoneIosDelegate::registerForRemoteNotification()
{
    if (PlatformHasRemoteNotificationRegistration()) {
        PlatformRegisterForRemoteNotifications();
        return;
    }
    PlatformRegisterForRemoteNotifications(notificationAuthorizationBadge | notificationAuthorizationSound |
                                           notificationAuthorizationAlert);
}

bool PhoneIosDelegate::isPushNotificationOn()
{
    if (PlatformHasRemoteNotificationRegistration()) return PlatformIsRegisteredForRemoteNotifications();
    // Older systems keep no registered state: the alert type stands for it.
    return PlatformEnabledRemoteNotificationTypes() & notificationAuthorizationAlert;
}

void PhoneIosDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token)
{
    apnToken = token;
    std::string hex;
    for (size_t i = 0; i < token.size() && i < tokenLogBytes; i++) hex += ShellFormat("%02x", token[i]);
    unsigned types = PlatformEnabledRemoteNotificationTypes();
    ios_printf("didRegisterForRemoteNotificationsWithDeviceToken: %s%s%s%s", hex.c_str(),
               types & notificationAuthorizationBadge ? " Badge" : "",
               types & notificationAuthorizationSound ? " Sound" : "",
               types & notificationAuthorizationAlert ? " Alert" : "");
}

void PhoneIosDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error)
{
    ios_printf("didFailToRegisterForRemoteNotificationsWithError: %s", error.c_str());
}

void PhoneIosDelegate::didReceiveRemoteNotification(const NotificationUserInfo& userInfo)
{
    bool autostart = push_autostart();
    auto payload = userInfo.find("payloadData");
    ios_printf("didReceiveRemoteNotification %d %s", autostart ? 1 : 0,
               payload == userInfo.end() ? "{}" : payload->second.c_str());
    if (!autostart) {
        app->Exit(0);
        return;
    }
    if (onMessageReceived(userInfo, nullptr))
        CallHook(hooks.updateInterfaceWithReachability, internetReachability.get());
}

std::optional<NotificationUserInfo> PhoneIosDelegate::decryptNotificationPayload(
    const NotificationUserInfo& userInfo, const std::optional<std::string>& pushPassword)
{
    // The application's own notifications carry their reference plainly.
    if (userInfo.count("callRef")) return userInfo;
    auto text = userInfo.find("payloadData");
    if (text == userInfo.end()) {
        ios_printf("decryptNotificationPayload no payload data");
        return std::nullopt;
    }
    PushPayload p;
    if (!ReadPushPayload(text->second, &p)) {
        ios_printf("decryptNotificationPayload payload data not json");
        return std::nullopt;
    }
    if (!p.type || !p.salt || !p.data) {
        ios_printf("decryptNotificationPayload no type salt data");
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> password =
        pushPassword ? HexBytes(ShellTextFromUtf8(pushPassword->c_str()).value_or(u"")) : std::nullopt;
    if (!password) {
        ios_printf("decryptNotificationPayload no password");
        return std::nullopt;
    }
    std::optional<std::string> plain = DecipherPushData(*p.salt, *p.data, *password);
    if (!plain) {
        ios_printf("decryptNotificationPayload cannot decrypt payload");
        return std::nullopt;
    }
    JsonIo inner;
    if (!ReadJsonObject(*plain, &inner)) {
        ios_printf("decryptNotificationPayload failed decrypt payload");
        return std::nullopt;
    }
    if (*p.type != u"notification") {
        ios_printf("decryptNotificationPayload unknown type");
        return std::nullopt;
    }
    NotificationUserInfo out{{"callRef", Member(inner, u"ref")}};
    std::string link = Member(inner, u"link");
    if (!link.empty()) out["msgLink"] = link;
    return out;
}

bool PhoneIosDelegate::onMessageReceived(const NotificationUserInfo& userInfo, std::function<void()> completion)
{
    auto complete = [&] {
        if (completion) completion();
    };
    PushPayload p;
    JsonIo inner;
    bool haveInner = false;
    auto payload = userInfo.find("payloadData");
    if (payload == userInfo.end()) ios_printf("onMessageReceived no payload data");
    else if (!ReadPushPayload(payload->second, &p)) ios_printf("onMessageReceived payload data not json");
    else {
        bool typed = p.type && (*p.type == u"badge" || (p.salt && p.data));
        if (!typed) ios_printf("onMessageReceived no type salt data");
        else {
            if (p.salt && p.data) {
                std::optional<std::string> passwordText = push_password();
                std::optional<std::vector<uint8_t>> password =
                    passwordText ? HexBytes(ShellTextFromUtf8(passwordText->c_str()).value_or(u"")) : std::nullopt;
                if (!password) ios_printf("onMessageReceived no password");
                else if (std::optional<std::string> plain = DecipherPushData(*p.salt, *p.data, *password)) {
                    if (ReadJsonObject(*plain, &inner)) haveInner = true;
                    else ios_printf("onMessageReceived failed decrypt payload");
                }
                else ios_printf("onMessageReceived cannot decrypt payload");
            }
            if (!(p.salt && p.data) || haveInner) {
                if (p.badge) SetBadge(*p.badge);
                if (*p.type == u"badge") {
                    complete();
                    return false;
                }
                if (*p.type == u"notification" || *p.type == u"obsolete") {
                    PushNotification(*p.type == u"obsolete", inner);
                    complete();
                    return false;
                }
                if (*p.type == u"call") return AnnounceCall(&inner, completion);
                ios_printf("onMessageReceived unknown type");
            }
        }
    }
    if (p.type && *p.type != u"call") {
        complete();
        return true;
    }
    return AnnounceCall(nullptr, completion);
}

void PhoneIosDelegate::PushNotification(bool obsolete, const JsonIo& inner)
{
    uint16_t withdrawal = obsolete ? 0 : inner.get_object(0, std::u16string(u"obsolete"));
    if (withdrawal != JsonIo::NONE) WithdrawPushed(JsonText(inner, withdrawal, u"ref").value_or(""));
    if (obsolete) return;

    std::string kind = Member(inner, u"type");
    bool phone = kind == "PhoneCall", chat = kind == "ChatMessage", reply = kind == "reply";
    static const char* const known[] = {"PhoneCall", "HoldPhoneCall", "EndPhoneCall", "ChatMessage",
                                        "decision", "reply", "AppNotify"};
    bool other = std::none_of(std::begin(known), std::end(known), [&](const char* k) { return kind == k; });
    std::string ref = Member(inner, u"ref"), title = Member(inner, u"title"), text = Member(inner, u"text");
    std::string sound = Member(inner, u"soundUrl"), button = Member(inner, u"buttonTitle");
    std::string accept = Member(inner, u"acceptTitle"), reject = Member(inner, u"rejectTitle");
    std::string link = Member(inner, u"link");
    std::string category;
    if (!accept.empty()) category = phone || other ? "call" : "decision";
    else if (button.empty()) category = "";
    else if (chat || reply) category = "reply";
    else category = MissedReference(ref) ? "missed" : "conn";
    std::string body = text.empty() ? " " : text;
    NotificationUserInfo info{{"callRef", ref}};
    if (!link.empty()) info["msgLink"] = link;
    std::string soundName = sound == "*" ? notificationSoundDefault : sound;

    if (IUserNotificationCenter* current = PlatformCurrentNotificationCenter()) {
        NotificationRequest request;
        request.identifier = ref;
        request.content.categoryIdentifier = category;
        request.content.body = body;
        request.content.sound = soundName;
        request.content.userInfo = info;
        request.triggerSeconds = 0.001;
        remoteLocalNotifications.push_back({ref, info, false});
        current->AddNotificationRequest(request, [](const std::string& error) {
            if (!error.empty()) ios_printf("onMessageReceived failed to add notification request error=%s", error.c_str());
        });
        return;
    }
    LegacyNotification n;
    n.identifier = ref;
    if (!accept.empty()) {
        n.hasActionButton = true;
        n.actionButtonTitle = accept;
        n.otherButtonTitle = reject;
    }
    else if (!button.empty()) {
        n.hasActionButton = true;
        n.actionButtonTitle = button;
        n.hasReplyButton = chat || reply;
    }
    n.title = title;
    n.informativeText = body;
    n.soundName = soundName;
    n.userInfo = info;
    remoteLocalNotifications.push_back({ref, info, true});
    if (ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter()) legacy->DeliverNotification(n);
}

void PhoneIosDelegate::WithdrawPushed(const std::string& ref)
{
    std::optional<std::string> password = push_password();
    auto matches = [ref, password](const NotificationUserInfo& info) {
        std::optional<NotificationUserInfo> plain = decryptNotificationPayload(info, password);
        if (!plain) return false;
        auto it = plain->find("callRef");
        return it != plain->end() && it->second.rfind(ref, 0) == 0;
    };
    IUserNotificationCenter* current = PlatformCurrentNotificationCenter();
    ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter();
    std::erase_if(remoteLocalNotifications, [&](const KeptNotification& n) {
        if (!matches(n.userInfo)) return false;
        if (!n.legacy && current) {
            current->RemovePendingNotificationRequests({n.identifier});
            current->RemoveDeliveredNotifications({n.identifier});
        }
        if (n.legacy && legacy) legacy->RemoveDeliveredNotification(n.identifier);
        return true;
    });
    if (legacy)
        for (const LegacyNotification& n : legacy->DeliveredNotifications())
            if (matches(n.userInfo)) legacy->RemoveDeliveredNotification(n.identifier);
    if (current)
        current->GetDeliveredNotifications([current, matches](const std::vector<NotificationRequest>& delivered) {
            for (const NotificationRequest& r : delivered)
                if (matches(r.content.userInfo)) current->RemoveDeliveredNotifications({r.identifier});
        });
}

bool PhoneIosDelegate::AnnounceCall(const JsonIo* inner, std::function<void()> completion)
{
    std::optional<ShellUuid> conference;
    std::string number, name, h323;
    if (inner) {
        std::optional<std::string> confId = JsonText(*inner, 0, u"confID");
        if (!confId) ios_printf("onMessageReceived no conference ID");
        else {
            number = Member(*inner, u"e164");
            h323 = Member(*inner, u"h323");
            std::string subs = Member(*inner, u"prefixSubs"), ntl = Member(*inner, u"prefixNtl"),
                        intl = Member(*inner, u"prefixIntl");
            auto startsWith = [&](const std::string& p) { return !p.empty() && number.rfind(p, 0) == 0; };
            if (!subs.empty() && number.rfind(subs, 0) == 0 &&
                (number.size() >= subs.size() + 7 || startsWith(ntl) || startsWith(intl)))
                number = number.substr(subs.size());
            name = FirstOf(*inner, {u"dn", u"cn", u"h323"});
            if (name.empty()) name = number;
            std::string by = FirstOf(*inner, {u"transDN", u"transCN", u"transH323", u"transE164"});
            if (!by.empty()) name += " by " + by;
            std::string via = FirstOf(*inner, {u"divDN", u"divCN", u"divH323", u"divE164"});
            if (!via.empty()) name += " via " + via;
            std::string forWhom = FirstOf(*inner, {u"calledDN", u"calledCN", u"calledH323", u"calledE164"});
            if (!forWhom.empty()) name += " for " + forWhom;
            conference = UUIDWithString(confId->c_str());
        }
    }
    CxCallUpdate update;
    update.remoteHandle.value = !number.empty() ? number : h323;
    update.remoteHandle.type = !number.empty()                                       ? cxHandleTypePhoneNumber
                               : update.remoteHandle.value.find('@') != std::string::npos ? cxHandleTypeEmailAddress
                                                                                     : cxHandleTypeGeneric;
    update.localizedCallerName = name;
    update.supportsHolding = true;
    update.supportsGrouping = true;
    if (!PlatformCxProviderClassExists()) {
        ios_printf("onMessageReceived no CallKit");
        if (completion) completion();
        return true;
    }
    if (!cxProvider) {
        CxProviderConfiguration c;
        c.localizedName = "hublio";
        std::optional<std::string> ringtone = selected_ringtone();
        c.ringtoneSound = tone_path_from_ident(ringtone ? ringtone->c_str() : nullptr, false);
        c.iconTemplateImageData = BundleResource("CallKitIconTemplate", "png");
        c.supportsVideo = true;
        c.maximumCallGroups = 2;
        c.maximumCallsPerCallGroup = 2;
        c.supportedHandleTypes = {cxHandleTypeGeneric, cxHandleTypePhoneNumber, cxHandleTypeEmailAddress};
        CreateProvider(c);
    }
    obsoleteCxCalls();
    std::shared_ptr<CxCall> call;
    if (conference) {
        auto released = std::find_if(state.cxCalls.begin(), state.cxCalls.end(), [&](const std::shared_ptr<CxCall>& c) {
            return c->released && c->conf_id == conference;
        });
        if (released != state.cxCalls.end()) state.cxCalls.erase(released);
        for (const std::shared_ptr<CxCall>& c : state.cxCalls)
            if (c->conf_id == conference) {
                call = c;
                break;
            }
        if (!call && (call = FirstUnknownCxCall())) {
            call->conf_id = conference;
            call->number = ShellTextFromUtf8(number.c_str());
            if (!call->claimed && !call->released) {
                ios_printf("onMessageReceived cxReportCallUpdated %s", stringWithUUID(call->uuid).c_str());
                if (cxProvider) cxProvider->reportCallUpdated(call->uuid, update);
            }
        }
        if (!call) {
            call = std::make_shared<CxCall>(*conference, conference, ShellTextFromUtf8(number.c_str()), false, true);
            state.cxCalls.push_back(call);
        }
    }
    else {
        for (const std::shared_ptr<CxCall>& c : state.cxCalls)
            if (!c->released && c->incoming) {
                call = c;
                break;
            }
        if (!call) {
            ShellUuid id;
            if (getrandom(id.data(), id.size(), 0) != (ssize_t)id.size()) id = ShellUuid{};
            call = std::make_shared<CxCall>(id, std::nullopt, ShellTextFromUtf8(number.c_str()), false, true);
            state.cxCalls.push_back(call);
        }
    }
    ios_printf("onMessageReceived cxReportNewIncomingCall %s %s", stringWithUUID(call->conf_id).c_str(),
               stringWithUUID(call->uuid).c_str());
    if (!cxProvider) {
        if (completion) completion();
        return true;
    }
    CxUuid id = call->uuid;
    std::weak_ptr<char> alive = life.Weak();
    cxProvider->reportNewIncomingCall(id, update, [this, alive, id, update, completion](const std::optional<CxError>& e) {
        if (alive.expired()) return;
        if (e) {
            ios_printf("onMessageReceived cxReportNewIncomingCall failed %s", ErrorText(*e).c_str());
            if (!update.remoteHandle.value.empty() && cxProvider) cxProvider->reportCallUpdated(id, update);
        }
        else ScheduleClearUnclaimedCalls(state.hookstateOffhook || state.callPresentation ? 2000 : 10000);
        if (completion) completion();
    });
    return true;
}
