#include "client/ios/shell/cx_uuid.h"

#include <cstring>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<ShellUuid> UUIDWithString(const char* text)
{
    if (!text || strlen(text) != 32) return std::nullopt;
    ShellUuid uuid;
    for (size_t i = 0; i < uuid.size(); i++) {
        int high = HexValue(text[2 * i]);
        int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        uuid[i] = (uint8_t)(high << 4 | low);
    }
    return uuid;
}

std::string stringWithUUID(const std::optional<ShellUuid>& uuid)
{
    if (!uuid) return "null";
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : *uuid) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
