#include "remote_services/messages/remote_message.h"

#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/remote_connection.h"
#include "remote_services/messages/remote_log_mask.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

// A number's text: sign, ten digits and the terminator.
constexpr size_t numberText = 12;
constexpr size_t firstCapacity = 4096;

}  // namespace

RemoteMessage::RemoteMessage(const char* inf, const char* mt)
    : json(new json_io(nullptr)), scratch(new char[JSON_MAX_ITEMS * numberText]), scratchAt(scratch.get()),
      overflow(false)
{
    root = json->add_object(json_io::NONE, nullptr);
    String(root, "inf", inf);
    String(root, "mt", mt);
}

RemoteMessage::~RemoteMessage() = default;

bool RemoteMessage::Full() const
{
    return json->count >= JSON_MAX_ITEMS - 1;
}

u16 RemoteMessage::Object(u16 base, const char* name)
{
    if (Full()) {
        overflow = true;
        return base;
    }
    return json->add_object(base, name);
}

u16 RemoteMessage::Array(u16 base, const char* name)
{
    if (Full()) {
        overflow = true;
        return base;
    }
    return json->add_array(base, name);
}

void RemoteMessage::String(u16 base, const char* name, const char* value)
{
    if (!value) return;
    if (Full()) overflow = true;
    else json->add_string(base, name, value);
}

void RemoteMessage::Int(u16 base, const char* name, int value)
{
    if (Full()) overflow = true;
    else json->add_int(base, name, value, &scratchAt);
}

void RemoteMessage::Unsigned(u16 base, const char* name, unsigned value)
{
    if (Full()) overflow = true;
    else json->add_unsigned(base, name, value, &scratchAt);
}

void RemoteMessage::Bool(u16 base, const char* name, bool value)
{
    if (Full()) overflow = true;
    else json->add_bool(base, name, value);
}

bool RemoteMessage::Send(URemoteServicesConnection* connection, IInstanceLog* log, u64 flag, const char* title)
{
    if (!connection) return false;
    if (overflow) {
        InstanceLogPrintf(log, flag, "%s too many members, not sent", title);
        return false;
    }
    std::vector<byte> frame;
    for (size_t capacity = firstCapacity; capacity <= remoteFrameHeaderSize + remoteFrameMaxBody; capacity *= 2) {
        frame.resize(capacity);
        json->text = (char*)frame.data() + remoteFrameHeaderSize;
        int len = json->encode((unsigned)(capacity - remoteFrameHeaderSize));
        if (len < 0) continue;
        ByteWriter w(frame.data(), remoteFrameHeaderSize);
        RemoteFrameWriteHeader(&w, (u32)len, REMOTE_FRAME_JSON);
        RemoteLogMessage(log, flag, title, json->text, (size_t)len);
        connection->Send(frame.data(), remoteFrameHeaderSize + (size_t)len);
        return true;
    }
    InstanceLogPrintf(log, flag, "%s longer than a frame, not sent", title);
    return false;
}
