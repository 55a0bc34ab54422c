#include "audio/headset/hook_keys.h"

#include <cstring>

namespace {

struct HookKeyName {
    u8 key;
    const char* logName;
    const char* webName;
};

constexpr HookKeyName names[] = {
    {KEY_EHS_TALK, "KEY_EHS_TALK", "EHS_TALK"},   {KEY_EHS_FLASH, "KEY_EHS_FLASH", "EHS_FLASH"},
    {KEY_EHS_REDIAL, "KEY_EHS_REDIAL", "EHS_REDIAL"}, {KEY_DISC, "KEY_DISC", "DISC"},
    {KEY_MIC, "KEY_MIC", "MUTE"},                 {KEY_OFFHOOK, "KEY_OFFHOOK", "OFFHOOK"},
    {KEY_ONHOOK, "KEY_ONHOOK", "ONHOOK"},         {KEY_RETRIEVE, "KEY_RETRIEVE", "RETRIEVE"},
    {KEY_HOLD, "KEY_HOLD", "HOLD"},               {KEY_INCALL, "KEY_INCALL", "INCALL"},
};

const HookKeyName* Find(u8 key)
{
    for (const HookKeyName& n : names)
        if (n.key == key) return &n;
    return nullptr;
}

}  // namespace

const char* HookKeyWebName(u8 key)
{
    const HookKeyName* n = Find(key);
    return n ? n->webName : nullptr;
}

const char* HookKeyLogName(u8 key)
{
    const HookKeyName* n = Find(key);
    return n ? n->logName : nullptr;
}

bool HookKeyFromWebName(const char* name, u8* key)
{
    if (!name) return false;
    for (const HookKeyName& n : names) {
        if (strcmp(n.webName, name) == 0) {
            *key = n.key;
            return true;
        }
    }
    return false;
}
