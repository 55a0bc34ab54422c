// The delegate's log switches: log saving on and off (the chain of passes starts 0.1 s after it
// is switched on), clearing the trace files, and an e-mail with the log files attached.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "client/ios/app/log_saving.h"
#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "platform/sharing_service/sharing_service.h"
#include "sdk/common/base/build_number.h"

namespace {

constexpr unsigned saveLogDelayMs = 100;
// What the message may carry: the trace files and the pruned crash files fit well within.
constexpr size_t maxAttachments = 40;
constexpr unsigned long long maxAttachmentBytes = 32ull << 20;

bool LogFileName(const char* name)
{
    return !strncmp(name, "crash", 5) || !strncmp(name, "trace", 5);
}

}  // namespace

void PhoneIosDelegate::save_log_(unsigned value)
{
    LogSavingSet(value != 0);
    if (saveLogRunnable) app->CancelPerform(saveLogRunnable);
    saveLogRunnable = 0;
    if (!value) return;
    saveLogRunnable = app->PerformAfterDelay(saveLogDelayMs, [this] {
        saveLogRunnable = 0;
        save_log_runnable_();
    });
}

void PhoneIosDelegate::save_log_runnable_()
{
    LogSavingStartChain();
}

void PhoneIosDelegate::clearLogs_()
{
    LogSavingClear();
}

void PhoneIosDelegate::email_logs_()
{
    std::string documents = DocumentsDirectory();
    char body[128];
    snprintf(body, sizeof(body), "Traces for build %s. Details of incident: ", HUBLIO_BUILD_NUMBER);
    std::vector<SharingItem> items{{SharingItem::Kind::Text, body}};
    // Only regular files of the Documents folder itself go out: a link or a folder named like a
    // log file would send what lies elsewhere.
    struct stat st;
    std::string config = documents + "/config.json";
    if (lstat(config.c_str(), &st) != 0 || S_ISREG(st.st_mode)) items.push_back({SharingItem::Kind::File, config});
    else ios_printf("email_logs: %s is not a file", config.c_str());
    unsigned long long bytes = 0;
    if (DIR* dir = opendir(documents.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (!LogFileName(e->d_name)) continue;
            std::string path = documents + "/" + e->d_name;
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                ios_printf("email_logs: %s is not a file", e->d_name);
                continue;
            }
            if (items.size() - 1 >= maxAttachments || bytes + (unsigned long long)st.st_size > maxAttachmentBytes) {
                ios_printf("email_logs: %s left out, the message is full", e->d_name);
                continue;
            }
            bytes += (unsigned long long)st.st_size;
            items.push_back({SharingItem::Kind::File, path});
        }
        closedir(dir);
    }
    SharingServiceComposeEmail(items);
}
