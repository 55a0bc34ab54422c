#include "client/ios/shell/notification_category.h"

bool MissedReference(const std::string& ref)
{
    if (ref.empty() || ref.rfind("sip:", 0) == 0 || ref.rfind("num:", 0) == 0) return true;
    size_t feed = ref.rfind('\n');
    if (feed == std::string::npos) return false;
    std::string last = ref.substr(feed + 1);
    return last.rfind(" sip:", 0) == 0 || last.rfind(" num:", 0) == 0;
}

std::string LocalNotificationCategory(const char* ref, int type, const std::string& buttonTitle,
                                      const std::string& acceptTitle)
{
    if (!acceptTitle.empty()) return type < 2 ? "call" : "decision";
    if (buttonTitle.empty()) return "";
    if (type == 4 || type == 6) return "reply";
    if (!ref || MissedReference(ref)) return "missed";
    return "conn";
}
