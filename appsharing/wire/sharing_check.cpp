#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_message.h"

namespace {

template <class M>
SharingCheck Check(const byte* message, size_t length, size_t* failedAt)
{
    M m;
    return Decode(message, length, &m, failedAt) ? SharingCheck::Valid : SharingCheck::Malformed;
}

}  // namespace

SharingCheck CheckSharingMessage(const byte* message, size_t length, size_t* failedAt)
{
    *failedAt = 0;
    if (length == 0) return SharingCheck::Malformed;
    switch (message[0]) {
    case CREATE_SESSION:
    case RCP_CREATE_SESSION: return Check<CreateSessionMessage>(message, length, failedAt);
    case CREATE_SESSION_ACK:
    case DELETE_SESSION:
    case DELETE_SESSION_ACK:
    case LOW_QUALITY_PICTURE_AVAILABLE:
    case PICTURE_REQUEST: return Check<SessionMessage>(message, length, failedAt);
    case UPDATE_SESSION:
    case UPDATE_SESSION_ACK: return Check<UpdateSessionMessage>(message, length, failedAt);
    case IMAGE_UPDATE: return Check<ImageUpdateMessage>(message, length, failedAt);
    case MOUSE_POSITION: return Check<MousePositionMessage>(message, length, failedAt);
    case MOUSE_MOVE: return Check<MouseMoveMessage>(message, length, failedAt);
    case INFO_MESSAGE: return Check<InfoMessage>(message, length, failedAt);
    case INFO_MESSAGE_ACK: return Check<InfoMessageAck>(message, length, failedAt);
    case LOW_QUALITY_PICTURE: return Check<LowQualityPictureMessage>(message, length, failedAt);
    case INFO_KEYBOARD_MESSAGE: return Check<InfoKeyboardMessage>(message, length, failedAt);
    case INFO_KEYBOARD_MESSAGE_ACK: return Check<InfoKeyboardMessageAck>(message, length, failedAt);
    case MOUSE_CURSOR: return Check<MouseCursorMessage>(message, length, failedAt);
    case CLIPBOARD_UPDATE: return Check<ClipboardChunk>(message, length, failedAt);
    case CLIPBOARD_UPDATE_ACK: return Check<ClipboardUpdateAck>(message, length, failedAt);
    case RCP_IMAGE_BLOCK:
    case RCP_IMAGE_BLOCKS: return Check<RcpImageBlocksMessage>(message, length, failedAt);
    default: return SharingCheck::Unknown;
    }
}
