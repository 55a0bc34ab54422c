#include "appsharing/wire/sharing_message.h"

#include "sdk/common/wire/byte_order.h"

u32 MessageSendTag(const byte* message, size_t length, u16 sequence)
{
    if (length < 2) return 0;
    u8 type = message[0];
    if (type == CLIPBOARD_UPDATE || type == RCP_IMAGE_BLOCK || type == RCP_IMAGE_BLOCKS)
        return length < 4 ? 0 : GetBe32(message);
    return DefaultSendTag(type, message[1], sequence);
}

const char* SharingMessageName(u8 type)
{
    switch (type) {
    case CREATE_SESSION: return "CREATE_SESSION";
    case CREATE_SESSION_ACK: return "CREATE_SESSION_ACK";
    case DELETE_SESSION: return "DELETE_SESSION";
    case DELETE_SESSION_ACK: return "DELETE_SESSION_ACK";
    case UPDATE_SESSION: return "UPDATE_SESSION";
    case UPDATE_SESSION_ACK: return "UPDATE_SESSION_ACK";
    case IMAGE_UPDATE: return "IMAGE_UPDATE";
    case MOUSE_POSITION: return "MOUSE_POSITION";
    case MOUSE_MOVE: return "MOUSE_MOVE";
    case INFO_MESSAGE: return "INFO_MESSAGE";
    case INFO_MESSAGE_ACK: return "INFO_MESSAGE_ACK";
    case LOW_QUALITY_PICTURE: return "LOW_QUALITY_PICTURE";
    case LOW_QUALITY_PICTURE_AVAILABLE: return "LOW_QUALITY_PICTURE_AVAILABLE";
    case PICTURE_REQUEST: return "PICTURE_REQUEST";
    case INFO_KEYBOARD_MESSAGE: return "INFO_KEYBOARD_MESSAGE";
    case INFO_KEYBOARD_MESSAGE_ACK: return "INFO_KEYBOARD_MESSAGE_ACK";
    case MOUSE_CURSOR: return "MOUSE_CURSOR";
    case CLIPBOARD_UPDATE: return "CLIPBOARD_UPDATE";
    case CLIPBOARD_UPDATE_ACK: return "CLIPBOARD_UPDATE_ACK";
    case RCP_IMAGE_BLOCK:
    case RCP_IMAGE_BLOCKS: return "RCP_IMAGE_BLOCKS";
    case RCP_CREATE_SESSION: return "RCP_CREATE_SESSION";
    default: return "unknown";
    }
}
