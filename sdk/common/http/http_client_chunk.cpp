// Chunked response bodies: the chunk-size lines between the chunks' data and the end of the
// last chunk.
#include <cstring>

#include "sdk/common/http/http_chunk_size.h"
#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/url.h"

void HTTPClient::StartReadChunk()
{
    size_t before = chunkLineLen;
    // Only what the line has room for; the rest stays pending.
    size_t take = chunkLineSize - chunkLineLen;
    if (take > pendingCount) take = pendingCount;
    if (take) memcpy(chunkLine + chunkLineLen, pending, take);
    chunkLineLen += take;
    chunkLine[chunkLineLen] = 0;
    // A line that begins with CR LF carries the end of the previous chunk's data.
    size_t from = chunkLineLen >= 2 && chunkLine[0] == '\r' && chunkLine[1] == '\n' ? 2 : 0;
    for (size_t i = from; i + 1 < chunkLineLen; i++) {
        if (chunkLine[i] == '\r' && chunkLine[i + 1] == '\n') {
            ChunkLineFound(from, i, i + 2 - before);
            return;
        }
    }
    if (chunkLineLen < chunkLineSize) {
        SetPending(nullptr, 0);
        // Before waiting for the rest of the line, a buffer that is full, or partial and not
        // empty, goes to the user, as when the chunk's end comes straight from the socket.
        if (userBuf && delivered && (delivered == userSize || recvPartial)) Deliver();
        else SocketRecv(headBuffer, chunkLineSize - chunkLineLen, true);
        return;
    }
    InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::StartReadChunk(): failed to read chunk size %s %s",
                      UrlForLog(resourceName.c_str()).c_str(), chunkLine);
    Broken(nullptr);
}

void HTTPClient::ChunkLineFound(size_t from, size_t cr, size_t consumed)
{
    SetPending(pending + consumed, pendingCount - consumed);
    u64 size = 0;
    if (!HTTPChunkSize(chunkLine + from, cr - from, &size)) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::StartReadChunk(): failed to read chunk size %s %s",
                          UrlForLog(resourceName.c_str()).c_str(), chunkLine);
        Broken(nullptr);
        return;
    }
    chunkLineLen = 0;
    if (size) {
        remainingToRecv = size;
        body.Move(HTTPBodyState::ChunkData);
        if (userBuf) CopyBody();
        return;
    }
    LastChunk();
}

void HTTPClient::LastChunk()
{
    // CR LF follows the last chunk; bytes after it are not this response's.
    if (!pendingCount || (pendingCount == 1 && pending[0] == '\r')) {
        size_t missing = 2 - pendingCount;
        SetPending(nullptr, 0);
        body.Move(HTTPBodyState::ChunkEnd);
        SocketRecv(headBuffer, missing, false);
        return;
    }
    if (pendingCount >= 2 && pending[0] == '\r' && pending[1] == '\n') {
        RecvDone();
        return;
    }
    Broken("HTTPClient::StartReadChunk(): Unexpected data after end of chunks");
}

void HTTPClient::ChunkEnd(size_t len)
{
    if (len && headBuffer[len - 1] == '\n' && (len < 2 || headBuffer[len - 2] == '\r')) {
        RecvDone();
        return;
    }
    Broken("HTTPClient::SocketRecvResult(): Unexpected data after end of chunks");
}
