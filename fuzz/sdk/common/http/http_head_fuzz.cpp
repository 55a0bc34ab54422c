// Response heads come from servers and proxies. The first byte sets the piece size in which
// the rest is fed; after each complete head the rest is read as the next one.
#include <cstdlib>
#include <cstring>

#include "sdk/common/http/httplib_parser.h"

using namespace HTTPLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    size_t piece = data[0] ? data[0] : size;
    data++;
    size--;
    HTTPParser p;
    size_t pos = 0;
    while (pos < size) {
        size_t len = size - pos < piece ? size - pos : piece;
        size_t used = p.ReadRequestLine(data + pos, len, nullptr);
        if (used > len) abort();
        if (p.result == HTTPParser::RESULT_ERROR) {
            if (used != 0 || p.state != HTTPParser::STATE_ERROR) abort();
            pos += len;
            continue;
        }
        if (p.result == HTTPParser::RESULT_MORE) {
            if (used != len) abort();
            pos += len;
            continue;
        }
        if (p.result != HTTPParser::RESULT_COMPLETE || used == 0) abort();
        pos += used;
        if (!p.status || p.status->code <= 0 || strlen(p.status->text) != p.status->length) abort();
        char* buffer = nullptr;
        size_t n = 0;
        p.GetFieldsBuffer(&buffer, &n);
        if (n != p.fieldsSize || (n && buffer[n - 1] != 0)) abort();
        free(buffer);
        for (HTTPParser::HTTPFieldList* f = p.fields; f; f = f->next) {
            if (!f->count || f->count > f->capacity || p.FindField(f->name) != f) abort();
        }
        p.IsChunked();
    }
    return 0;
}
