#pragma once
// The send queue of the stream sockets: heap copies of the data that the kernel did not take at
// once, written in Send order when the descriptor becomes writable.
#include <cstddef>

#include "sdk/common/base/types.h"

class SocketSendQueue {
public:
    enum Step {
        SENT_CHUNK,   // the head chunk is written completely and freed
        SENT_PART,    // part of the head chunk written; the rest waits
        SEND_AGAIN,   // the kernel takes nothing now
        SEND_FAILED,  // errno tells why
    };

    SocketSendQueue() : head(nullptr), tail(nullptr) {}
    SocketSendQueue(const SocketSendQueue&) = delete;
    SocketSendQueue& operator=(const SocketSendQueue&) = delete;
    ~SocketSendQueue();

    bool Empty() const { return !head; }
    // Appends a copy of len bytes.
    void Append(const void* data, size_t len);
    // One send() of the head chunk from its first unsent byte; written and left describe it.
    Step SendHead(int fd, size_t* written, size_t* left);
    // Frees every chunk; returns how many there were.
    size_t Clear();

private:
    struct Chunk {
        Chunk* next;
        size_t remaining;
        size_t offset;
        byte* data;
    };
    Chunk* head;
    Chunk* tail;
};
