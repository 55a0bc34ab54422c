#pragma once
// Work handed between the client's thread and the driver's event loop: a typed buffer. Frame
// buffers come from the client's memory service, path copies from the heap; the message frees
// its buffer with the allocator that made it.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

enum RemoteServicesMessageType {
    MSG_CONNECT_SOCKET = 0,  // connect the main socket to the path in the buffer
    MSG_BIND_SOCKET = 1,     // bind the main socket to the path in the buffer
    MSG_SHUTDOWN = 2,        // shut the link down
    MSG_FRAME = 3,           // one frame or chunk, towards hublioPlugin or the session
    MSG_RAW_PIECE = 4,       // a piece of a binary frame from the session
    MSG_CONTROL = 5,         // a control text of the session
};

class RemoteServicesMessage : public vstd::listElement<RemoteServicesMessage> {
public:
    // Takes buffer; heap buffers were made with new byte[].
    RemoteServicesMessage(int type, byte* buffer, size_t length, bool heap);
    ~RemoteServicesMessage() override;
    // A message holding a heap copy of a path.
    static RemoteServicesMessage* Path(int type, const char* path);

    int type;
    byte* buffer;
    size_t length;

private:
    bool heap;
};
