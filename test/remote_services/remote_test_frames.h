#pragma once
// Frames of the remote-services link as the tests write them by hand.
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_order.h"

using Bytes = std::vector<byte>;

inline Bytes Frame(u8 type, const std::string& body)
{
    Bytes f(5 + body.size());
    PutBe32(f.data(), (u32)body.size());
    f[4] = type;
    if (!body.empty()) memcpy(f.data() + 5, body.data(), body.size());
    return f;
}

// A type-1 frame whose payload byte i is i * 7.
inline Bytes Binary(u16 inf, u16 msg, u32 ts, size_t payload)
{
    std::string body(12 + payload, '\0');
    PutBe16((byte*)&body[0], inf);
    PutBe16((byte*)&body[2], msg);
    PutBe32((byte*)&body[4], ts);
    body[8] = body[9] = body[10] = body[11] = 9;
    for (size_t i = 0; i < payload; i++) body[12 + i] = (char)(i * 7);
    return Frame(1, body);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
