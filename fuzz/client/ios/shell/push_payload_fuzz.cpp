// The push payload reader on arbitrary text: the outer object's members, the hexadecimal data
// deciphered under a fixed password, and the inner text read as a JSON object.
#include <cstdint>
#include <string>

#include "client/ios/shell/push_payload.h"
#include "sdk/common/text/str_percent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    PushPayload payload;
    if (!ReadPushPayload(text, &payload)) return 0;
    if (!payload.salt || !payload.data) return 0;
    std::optional<std::string> plain = DecipherPushData(*payload.salt, *payload.data, {0x0a, 0x0b, 0x0c});
    if (!plain) return 0;
    if (!str::is_utf8(*plain)) __builtin_trap();
    JsonIo inner;
    if (ReadJsonObject(*plain, &inner)) JsonText(inner, 0, u"ref");
    return 0;
}
