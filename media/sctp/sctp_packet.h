#pragma once
// SCTP packets (RFC 4960): the common header with its CRC-32C, chunks and parameters, read
// through a bounded ByteReader and built through a ByteWriter. Readers check every length
// against the bytes there are before they read; they never write their input and never log.
//
//   0                   1                   2                   3
//   +-------------------------------+-------------------------------+
//   |         Source Port           |       Destination Port        |
//   +-------------------------------+-------------------------------+
//   |                      Verification Tag                         |
//   +---------------------------------------------------------------+
//   |                 Checksum (CRC-32C, little-endian)             |
//   +---------------+---------------+-------------------------------+
//   |  Chunk Type   |  Chunk Flags  |         Chunk Length          |  then the value, padded to 4
//   +---------------+---------------+-------------------------------+
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

enum : u8 {
    SCTP_CHUNK_DATA = 0,
    SCTP_CHUNK_INIT = 1,
    SCTP_CHUNK_INIT_ACK = 2,
    SCTP_CHUNK_SACK = 3,
    SCTP_CHUNK_HEARTBEAT = 4,
    SCTP_CHUNK_HEARTBEAT_ACK = 5,
    SCTP_CHUNK_ABORT = 6,
    SCTP_CHUNK_SHUTDOWN = 7,
    SCTP_CHUNK_SHUTDOWN_ACK = 8,
    SCTP_CHUNK_ERROR = 9,
    SCTP_CHUNK_COOKIE_ECHO = 10,
    SCTP_CHUNK_COOKIE_ACK = 11,
    SCTP_CHUNK_SHUTDOWN_COMPLETE = 14,
    SCTP_CHUNK_FORWARD_TSN = 192,
};

// DATA chunk flags.
enum : u8 { SCTP_DATA_ENDING = 1, SCTP_DATA_BEGINNING = 2, SCTP_DATA_UNORDERED = 4 };

// INIT and INIT-ACK parameter types.
enum : u16 {
    SCTP_PARAM_HEARTBEAT_INFO = 1,
    SCTP_PARAM_STATE_COOKIE = 7,
    SCTP_PARAM_SUPPORTED_ADDRESS_TYPES = 12,
    SCTP_PARAM_SUPPORTED_EXTENSIONS = 0x8008,
    SCTP_PARAM_FORWARD_TSN_SUPPORTED = 0xC000,
};

constexpr size_t SCTP_HEADER_SIZE = 12;
constexpr size_t SCTP_CHUNK_HEADER_SIZE = 4;

// Serial-number order of TSNs (RFC 4960, 1.6): a before b.
inline bool TsnBefore(u32 a, u32 b)
{
    return (i32)(a - b) < 0;
}
inline bool TsnAtOrBefore(u32 a, u32 b)
{
    return (i32)(a - b) <= 0;
}

struct SctpHeader {
    u16 sourcePort = 0;
    u16 destinationPort = 0;
    u32 verificationTag = 0;
    u32 checksum = 0;  // as it stands in the packet
};

// False when fewer than 12 bytes are there.
bool SctpReadHeader(ByteReader* r, SctpHeader* h);
// The CRC-32C of the packet with its checksum field taken as zero (the packet is not written).
u32 SctpChecksum(const byte* packet, size_t len);
bool SctpChecksumValid(const byte* packet, size_t len);
// Fills the checksum field of a built packet.
void SctpWriteChecksum(byte* packet, size_t len);

struct SctpChunk {
    u8 type = 0;
    u8 flags = 0;
    u16 length = 0;     // as given, header included, padding after the chunk not
    size_t offset = 0;  // of the chunk header in the packet
    ByteReader value;   // the length - 4 bytes after the header
};

// Takes the next chunk and skips its padding (a last chunk may lack it). False at the end of the
// packet, and false with the reader failed for a chunk whose length is below 4 or reaches past
// the packet.
bool SctpNextChunk(ByteReader* r, SctpChunk* c);

// INIT and INIT-ACK: the fixed fields; value then stands at the parameters.
struct SctpInitFields {
    u32 initiateTag = 0;
    u32 aRwnd = 0;
    u16 outboundStreams = 0;
    u16 inboundStreams = 0;
    u32 initialTsn = 0;
};
bool SctpReadInit(ByteReader* value, SctpInitFields* f);

struct SctpParameter {
    u16 type = 0;
    u16 length = 0;
    ByteReader value;  // length - 4 bytes
};
// Parameters (and error causes, which share the shape) one after the other up to the end of r,
// each followed by its padding to 4 where there is room for it. False at the end, and false with
// r failed for a length below 4 or past the end.
bool SctpNextParameter(ByteReader* r, SctpParameter* p);

struct SctpDataFields {
    u32 tsn = 0;
    u16 stream = 0;
    u16 sequence = 0;
    u32 ppid = 0;
    const byte* data = nullptr;
    size_t length = 0;
};
// False for a chunk without its 12 bytes of fields.
bool SctpReadData(const SctpChunk& c, SctpDataFields* d);

struct SctpSackFields {
    u32 cumulativeTsnAck = 0;
    u32 aRwnd = 0;
    u16 gapBlocks = 0;
    u16 duplicates = 0;
    ByteReader blocks;  // gapBlocks pairs of 16-bit start and end offsets
};
// False for a chunk too short for its fixed fields or for the gap blocks and duplicates it
// announces.
bool SctpReadSack(const SctpChunk& c, SctpSackFields* s);

// Builds one packet in a buffer of known capacity: common header, then chunks.
class SctpPacketWriter {
public:
    SctpPacketWriter(byte* buf, size_t capacity, u16 sourcePort, u16 destinationPort, u32 tag);
    ByteWriter& Writer() { return w; }
    // Writes the chunk header with a length to be filled by EndChunk; returns its offset.
    size_t BeginChunk(u8 type, u8 flags);
    // The chunk's length is what was written since BeginChunk; zero padding to 4 follows.
    void EndChunk(size_t chunkOffset);
    // Fills the checksum; the packet's length, or 0 when something did not fit.
    size_t Finish();

private:
    ByteWriter w;
};
