#pragma once
// Composes a request head in a growing buffer that always holds a complete head: every line
// goes where the final empty line began and is followed by CR LF and the empty line again.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "sdk/common/base/types.h"

namespace HTTPLib {

class HTTPHeaderBuilder {
public:
    HTTPHeaderBuilder();
    ~HTTPHeaderBuilder();
    HTTPHeaderBuilder(const HTTPHeaderBuilder&) = delete;
    HTTPHeaderBuilder& operator=(const HTTPHeaderBuilder&) = delete;

    // Starts a new head: "<method> <resource> HTTP/<major>.<minor>".
    void SetRequestLine(int method, const char* resource);
    // "<name>: <value>"
    void AddField(const char* name, const char* value);
    void AddLine(const char* line);
    void AddContentType(const char* type);
    void AddContentLength(u64 length);
    // Room for more bytes after the current length.
    void Grow(size_t more);

    // Read directly by the sender: the head is buffer[0 .. length), NUL-terminated.
    char* buffer;
    size_t capacity;
    size_t length;
    unsigned majorVersion;
    unsigned minorVersion;

private:
    void WriteLine(size_t at, std::initializer_list<std::string_view> pieces);
};

}
