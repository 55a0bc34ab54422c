// Notifications for calls and messages that the core asks for, through the current notification
// centre when the system has it, else the legacy one; the badge on the Dock tile; toasts.
#include <filesystem>
#include <fstream>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/shell/notification_category.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "platform/dock_tile/dock_tile.h"
#include "platform/main_queue/main_queue.h"
#include "platform/url_download/url_download.h"

namespace {

constexpr unsigned imageTimeoutMs = 1000;
constexpr unsigned toastKeptMs = 3000;

std::string Text(const char* t)
{
    return t ? t : "";
}

// The name of a downloaded file without any folder: no path can leave Downloads.
std::string SafeFileName(std::string name)
{
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name == "." || name == "..") name.clear();
    for (size_t at; (at = name.find("..")) != std::string::npos;) name.erase(at, 2);
    return name;
}

bool StartsWith(const ShellText& text, const std::u16string& prefix)
{
    return text && text->compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void PhoneIosDelegate::formsAddLocalNotification(const char* ref, int type, const char* title, const char* text,
                                                 const char* smallIcon, const char* largeIcon, const char* soundUrl,
                                                 const char* buttonTitle, const char* acceptTitle,
                                                 const char* rejectTitle, const char* link)
{
    std::string category = LocalNotificationCategory(ref, type, Text(buttonTitle), Text(acceptTitle));
    std::string body = Text(text).empty() ? " " : Text(text);
    NotificationUserInfo info{{"callRef", Text(ref)}};
    if (link) info["msgLink"] = link;
    std::string sound = Text(soundUrl) == "*" ? notificationSoundDefault : Text(soundUrl);

    if (IUserNotificationCenter* current = PlatformCurrentNotificationCenter()) {
        NotificationRequest request;
        request.identifier = Text(ref);
        request.content.categoryIdentifier = category;
        request.content.title = Text(title);
        request.content.body = body;
        request.content.sound = sound;
        if (!Text(largeIcon).empty()) {
            std::string error;
            if (std::optional<std::string> file = fileFromURL(largeIcon, &error)) request.content.attachments.push_back(*file);
            else ios_printf("formsAddLocalNotification failed to download image error=%s", error.c_str());
        }
        request.content.userInfo = info;
        request.triggerSeconds = 0.001;
        pendingLocalNotifications.push_back({request.identifier, info, false});
        presentedLocalNotifications.push_back({request.identifier, info, false});
        current->AddNotificationRequest(request, [](const std::string& error) {
            if (!error.empty())
                ios_printf("formsAddLocalNotification failed to add notification request error=%s", error.c_str());
        });
        return;
    }
    LegacyNotification n;
    n.identifier = Text(ref);
    if (!Text(acceptTitle).empty()) {
        n.hasActionButton = true;
        n.actionButtonTitle = Text(acceptTitle);
        n.otherButtonTitle = Text(rejectTitle);
    }
    else if (!Text(buttonTitle).empty()) {
        n.hasActionButton = true;
        n.actionButtonTitle = Text(buttonTitle);
        n.hasReplyButton = type == 4 || type == 6;
    }
    n.title = Text(title);
    n.informativeText = body;
    n.soundName = sound;
    n.contentImageUrl = Text(largeIcon);
    n.userInfo = info;
    pendingLocalNotifications.push_back({n.identifier, info, true});
    presentedLocalNotifications.push_back({n.identifier, info, true});
    if (ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter()) legacy->DeliverNotification(n);
}

void PhoneIosDelegate::formsRemoveLocalNotification(const char* ref)
{
    removeLocalNotification(Text(ref));
    if (!pendingLocalNotifications.empty()) return;
    cancelAllLocalNotifications();
    badgeUpdate();
}

void PhoneIosDelegate::removeLocalNotification(const std::string& ref)
{
    auto matches = [&](const KeptNotification& n) {
        auto it = n.userInfo.find("callRef");
        return it != n.userInfo.end() && it->second.rfind(ref, 0) == 0;
    };
    std::erase_if(pendingLocalNotifications, matches);
    IUserNotificationCenter* current = PlatformCurrentNotificationCenter();
    ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter();
    std::erase_if(presentedLocalNotifications, [&](const KeptNotification& n) {
        if (!matches(n)) return false;
        if (!n.legacy && current) {
            current->RemovePendingNotificationRequests({n.identifier});
            current->RemoveDeliveredNotifications({n.identifier});
        }
        if (n.legacy && legacy) legacy->RemoveDeliveredNotification(n.identifier);
        return true;
    });
}

void PhoneIosDelegate::cancelAllLocalNotifications()
{
    if (ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter()) legacy->RemoveAllDeliveredNotifications();
    if (IUserNotificationCenter* current = PlatformCurrentNotificationCenter()) {
        current->RemoveAllDeliveredNotifications();
        current->RemoveAllPendingNotificationRequests();
    }
}

std::optional<std::string> PhoneIosDelegate::fileFromURL(const std::string& url, std::string* error)
{
    std::vector<unsigned char> data;
    std::string suggested;
    if (!UrlDownloadSync(url, imageTimeoutMs, &data, &suggested, error)) return std::nullopt;
    std::string name = SafeFileName(suggested);
    if (name.empty()) {
        std::string path = url.substr(0, url.find_first_of("?#"));
        name = SafeFileName(path);
    }
    if (name.empty()) {
        *error = "no file name";
        return std::nullopt;
    }
    if (name.find('.') == std::string::npos) name += ".png";
    std::string folder = DocumentsDirectory() + "/Downloads";
    std::string target = folder + "/" + name;
    // Written beside and renamed: a reader never sees half a picture.
    std::string temporary = target + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write((const char*)data.data(), (std::streamsize)data.size());
        if (!out) {
            *error = "cannot write " + target;
            return std::nullopt;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + target;
        return std::nullopt;
    }
    return target;
}

void PhoneIosDelegate::formsSetBadgeCount(const char* ref, int count, const char* text)
{
    std::u16string r = ShellTextFromUtf8(Text(ref).c_str()).value_or(u"");
    ShellText t = ShellTextFromUtf8(text);
    std::vector<BadgeCount>& badges = state.pendingBadgeCounts;
    size_t from = 0;
    if (count != 0 || !Text(text).empty()) {
        size_t i = 0;
        while (i < badges.size() && !StartsWith(badges[i].ref, r)) i++;
        if (i < badges.size()) {
            badges[i].ref = r;
            badges[i].count = count;
            badges[i].text = t;
        }
        else badges.emplace_back(r, count, t);
        from = i + 1;
    }
    for (size_t i = from; i < badges.size();) {
        if (StartsWith(badges[i].ref, r)) badges.erase(badges.begin() + (long)i);
        else i++;
    }
    badgeUpdate();
}

void PhoneIosDelegate::badgeUpdate()
{
    u32 sum = 0;
    for (const BadgeCount& b : state.pendingBadgeCounts) sum += (u32)b.count;
    if (!DockTileExists()) return;
    if (sum > 0) {
        DockTileSetBadgeLabel(ShellFormat("%u", sum));
        return;
    }
    DockTileSetBadgeLabel(std::string("0"));
    DockTileSetBadgeLabel(std::nullopt);
}

void PhoneIosDelegate::formsShowToast(const std::string& text)
{
    app->RunModalAlert({text, "", {"OK"}, ""});
    state.toastText = ShellTextFromUtf8(text.c_str());
    if (toastGone) app->CancelPerform(toastGone);
    std::weak_ptr<char> alive = life.Weak();
    toastGone = app->PerformAfterDelay(toastKeptMs, [this, alive] {
        if (alive.expired()) return;
        toastGone = 0;
        formsToastGone();
    });
}

void PhoneIosDelegate::formsToastGone()
{
    state.toastText.reset();
}

void PhoneIosDelegate::alertViewReturnCode(int returnCode)
{
    if (state.addressBookInaccessibleWarned) return;
    state.addressBookInaccessibleWarned = true;
    Event(eventCommand, {IosArg::Text("PHONE/ADDRESS-BOOK-INACCESSIBLE-WARNED"), IosArg::Text("1")});
    std::weak_ptr<char> alive = life.Weak();
    PlatformMainQueueAsync([this, alive] {
        if (!alive.expired()) try_start_ui();
    });
}
