#include "sdk/common/settings.h"

void SettingsWrite(const char* key, const char* text) {}

char* SettingsRead(const char* key)
{
    return nullptr;
}
