#include "sdk/common/socket/socket_send_queue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sdk/common/socket/socket_fd.h"

SocketSendQueue::~SocketSendQueue()
{
    Clear();
}

size_t SocketSendQueue::Clear()
{
    size_t n = 0;
    for (; head; n++) {
        Chunk* c = head;
        head = c->next;
        free(c->data);
        delete c;
    }
    tail = nullptr;
    return n;
}

void SocketSendQueue::Append(const void* data, size_t len)
{
    Chunk* c = new Chunk{nullptr, len, 0, (byte*)malloc(len ? len : 1)};
    if (len) memcpy(c->data, data, len);
    if (tail) tail->next = c;
    else head = c;
    tail = c;
}

SocketSendQueue::Step SocketSendQueue::SendHead(int fd, size_t* written, size_t* left)
{
    *written = 0;
    *left = head->remaining;
    ssize_t n = head->remaining ? SocketSend(fd, head->data + head->offset, head->remaining) : 0;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? SEND_AGAIN : SEND_FAILED;
    *written = (size_t)n;
    head->offset += (size_t)n;
    head->remaining -= (size_t)n;
    *left = head->remaining;
    if (head->remaining) return SENT_PART;
    Chunk* c = head;
    head = c->next;
    if (!head) tail = nullptr;
    free(c->data);
    delete c;
    return SENT_CHUNK;
}
