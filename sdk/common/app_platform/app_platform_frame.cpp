#include "sdk/common/app_platform/app_platform_frame.h"

#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

bool AppPlatformReadHeader(const byte* header, u32* length)
{
    ByteReader r(header, appPlatformHeaderSize);
    return r.Read32(length) && *length <= appPlatformMaxBody;
}

void AppPlatformWriteHeader(byte* header, u32 length)
{
    ByteWriter w(header, appPlatformHeaderSize);
    w.Write32(length);
}
