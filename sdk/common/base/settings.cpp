#include "sdk/common/base/settings.h"

void SettingsWrite(const char* key, const char* text) {}

char* SettingsRead(const char* key)
{
    return nullptr;
}
