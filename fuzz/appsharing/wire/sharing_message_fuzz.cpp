// Any received sharing message, as the channel gets it from a peer. A message the check accepts
// is read by its type's reader, written again and read again to the same bytes; a tile goes on
// into a real screen buffer and the block decoder; info bodies, JSON texts and clipboard chunks
// are read as the protocol logic reads them, only within the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_message.h"

namespace {

template <class M>
M RoundTrip(const uint8_t* data, size_t size)
{
    M m;
    if (!Decode(data, size, &m)) abort();
    std::vector<byte> once = Encode(m);
    if (once.empty()) abort();
    M again;
    if (!Decode(once.data(), once.size(), &again) || Encode(again) != once) abort();
    return m;
}

void Tile(const ImageUpdateMessage& m)
{
    static IScreenBuffer* buffer = IScreenBuffer::Create(nullptr);
    static std::vector<u32> picture((size_t)3840 * 2176);
    ImageUpdate* u = ImageUpdateFromMessage(m);
    if (!u) return;
    DecodeImageUpdate(nullptr, u, picture.data(), 3840, 2176);
    buffer->AddImageUpdate(u);
}

void Info(const InfoMessage& m)
{
    InfoParticipantName(m);
    InfoTokenBody body;
    if (ReadInfoTokenBody(m, &body)) {
        std::string participant;
        ReadParticipant(body.json.data(), body.json.size(), &participant);
    }
    u16 s16 = 0;
    u8 s8 = 0;
    LostSequence lost;
    ReadInfoSequence16(m, &s16);
    ReadInfoSequence8(m, &s8);
    ReadInfoLostSequence(m, &lost);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t failedAt = 0;
    SharingCheck check = CheckSharingMessage(data, size, &failedAt);
    if (check == SharingCheck::Malformed && failedAt > size) abort();
    if (check != SharingCheck::Valid) return 0;
    switch (data[0]) {
    case CREATE_SESSION:
    case RCP_CREATE_SESSION: RoundTrip<CreateSessionMessage>(data, size); break;
    case CREATE_SESSION_ACK:
    case DELETE_SESSION:
    case DELETE_SESSION_ACK:
    case LOW_QUALITY_PICTURE_AVAILABLE:
    case PICTURE_REQUEST: RoundTrip<SessionMessage>(data, size); break;
    case UPDATE_SESSION:
    case UPDATE_SESSION_ACK: RoundTrip<UpdateSessionMessage>(data, size); break;
    case IMAGE_UPDATE: Tile(RoundTrip<ImageUpdateMessage>(data, size)); break;
    case MOUSE_POSITION: RoundTrip<MousePositionMessage>(data, size); break;
    case MOUSE_MOVE: RoundTrip<MouseMoveMessage>(data, size); break;
    case INFO_MESSAGE: Info(RoundTrip<InfoMessage>(data, size)); break;
    case INFO_MESSAGE_ACK: RoundTrip<InfoMessageAck>(data, size); break;
    case LOW_QUALITY_PICTURE: RoundTrip<LowQualityPictureMessage>(data, size); break;
    case INFO_KEYBOARD_MESSAGE: RoundTrip<InfoKeyboardMessage>(data, size); break;
    case INFO_KEYBOARD_MESSAGE_ACK: RoundTrip<InfoKeyboardMessageAck>(data, size); break;
    case MOUSE_CURSOR: RoundTrip<MouseCursorMessage>(data, size); break;
    case CLIPBOARD_UPDATE: {
        ClipboardChunk c = RoundTrip<ClipboardChunk>(data, size);
        if (c.data + c.dataSize > data + size) abort();
        AnswerClipboardChunk(data);
        break;
    }
    case CLIPBOARD_UPDATE_ACK: RoundTrip<ClipboardUpdateAck>(data, size); break;
    case RCP_IMAGE_BLOCK:
    case RCP_IMAGE_BLOCKS: {
        RcpImageBlocksMessage m = RoundTrip<RcpImageBlocksMessage>(data, size);
        for (const RcpImageBlock& b : m.blocks)
            if (b.data + b.dataSize > data + size) abort();
        PackRcpImageBlocks(m.blocks);
        break;
    }
    default: abort();
    }
    MessageSendTag(data, size, 0);
    return 0;
}
