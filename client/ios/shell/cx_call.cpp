#include "client/ios/shell/cx_call.h"

#include <cstring>

CxCall::CxCall(const ShellUuid& uuid, const std::optional<ShellUuid>& conf_id, const ShellText& number, bool claimed,
               bool incoming)
    : uuid(uuid), conf_id(conf_id), number(number), incoming(incoming), claimed(claimed),
      create_time(std::chrono::system_clock::now())
{
}

void CxCall::released_now()
{
    if (released) return;
    released = true;
    release_time = std::chrono::system_clock::now();
}

uint8_t* CxCall::getUUIDBytes(uint8_t* bytes) const
{
    memcpy(bytes, uuid.data(), uuid.size());
    return bytes;
}

uint8_t* CxCall::getConfIdBytes(uint8_t* bytes) const
{
    if (conf_id) memcpy(bytes, conf_id->data(), conf_id->size());
    else memset(bytes, 0, sizeof(ShellUuid));
    return bytes;
}
