#include "platform/sharing_service/sharing_service.h"

#include <mutex>

#include "platform/log/platform_log.h"
#include "platform/sharing_service/sharing_service_testing.h"

namespace {

std::mutex lock;
std::vector<ComposedEmail> composed;

}  // namespace

bool SharingServiceComposeEmail(const std::vector<SharingItem>& items)
{
    if (items.empty()) return false;
    ComposedEmail mail;
    for (const SharingItem& item : items)
        if (item.kind == SharingItem::Kind::Text) mail.body += item.value;
        else mail.attachments.push_back(item.value);
    PlatformLog("Compose e-mail with %u attachments", (unsigned)mail.attachments.size());
    std::lock_guard<std::mutex> hold(lock);
    composed.push_back(std::move(mail));
    return true;
}

std::vector<ComposedEmail> SharingServiceTestingTakeEmails()
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<ComposedEmail> taken;
    taken.swap(composed);
    return taken;
}
