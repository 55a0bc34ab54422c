#pragma once
// The frame of the remote-services link, the same on every hop (relay socket, virtual channel):
//
//   0..3  body length L, big-endian, not counting these 5 bytes
//   4     type: 0 JSON text (also the session side's short texts), 1 binary, 3 ping answer
//   5..   body, L bytes
//
// A binary frame's body starts with interface (16 bits), message (16), timestamp (32) and
// duration (32), which no reader uses; the payload follows from frame offset 17. Readers go through ByteReader,
// writers through ByteWriter.
#include <cstddef>

#include "sdk/common/base/types.h"

class ByteReader;
class ByteWriter;

constexpr size_t remoteFrameHeaderSize = 5;
constexpr size_t remoteFrameBinaryHeaderSize = 17;
// A receiver holds a whole frame in memory: a longer body ends the link.
constexpr u32 remoteFrameMaxBody = 16u << 20;

enum : u8 {
    REMOTE_FRAME_JSON = 0,
    REMOTE_FRAME_BINARY = 1,
    REMOTE_FRAME_PING_ANSWER = 3,
};

struct RemoteFrameHeader {
    u32 length;  // of the body
    u8 type;
};

// Reads the 5 header bytes; false (reader failed) when fewer are left.
bool RemoteFrameReadHeader(ByteReader* r, RemoteFrameHeader* header);
bool RemoteFrameWriteHeader(ByteWriter* w, u32 length, u8 type);

struct RemoteBinaryFrame {
    u16 interfaceNumber;
    u16 message;
    u32 timestamp;
    const byte* payload;
    size_t payloadLength;
};

// A whole type-1 frame, header included. False when it is shorter than its 17-byte header or
// its length field does not match size.
bool RemoteBinaryFrameRead(const byte* frame, size_t size, RemoteBinaryFrame* out);
// The 17 header bytes of the frame of a len-byte payload, which the payload follows; false
// (writer failed) when they do not fit or the body would be longer than a receiver takes.
bool RemoteBinaryFrameWriteHeader(ByteWriter* w, u16 interfaceNumber, u16 message, u32 timestamp, u32 duration,
                                  size_t len);
// The whole frame of a payload (remoteFrameBinaryHeaderSize + len bytes); false (writer failed)
// when it does not fit or the body would be longer than a receiver takes.
bool RemoteBinaryFrameWrite(ByteWriter* w, u16 interfaceNumber, u16 message, u32 timestamp, u32 duration,
                            const void* payload, size_t len);

// Frames that are always the same bytes.
// The plug-in's answer to the session's ping: 00 00 00 00 03.
extern const byte remotePingAnswer[remoteFrameHeaderSize];
// The session side's answer to the relay's ping: "TimerOnTimeout" and two zero bytes as the
// body of a type-0 frame, 21 bytes in all.
extern const byte remoteTimerOnTimeoutText[21];
