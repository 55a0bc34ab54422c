#pragma once
// Reads the head of one HTTP/1.x message from bytes that arrive in pieces: the status or
// request line, then the field lines up to the empty line. Keeps every field line, offers the
// fields by case-insensitive name with all their values, and records the fields it knows.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/http/httplib_status.h"

namespace HTTPLib {

class HTTPParser;

// Asked by a server-side user whether to accept a parsed request line.
class UHTTPRequestCheck {
public:
    virtual bool AcceptRequest(HTTPParser* parser) = 0;

protected:
    ~UHTTPRequestCheck() = default;
};

// One byte range of a Range field.
class HTTPRange {
public:
    virtual ~HTTPRange() {}

    enum { FIRST_LAST = 1, FROM_FIRST = 2, SUFFIX = 3 };
    int kind;
    u64 first; // the byte count for SUFFIX
    u64 last;  // 0 for FROM_FIRST and SUFFIX
    HTTPRange* next;
};

class HTTPParser {
public:
    enum State { STATE_RESET = 0, STATE_FIELDS = 1, STATE_FIRST_LINE = 2, STATE_COMPLETE = 6, STATE_ERROR = 15 };
    enum Result { RESULT_COMPLETE = 0, RESULT_MORE = 1, RESULT_REFUSED = 2, RESULT_ERROR = 3 };
    enum { CONNECTION_KEEP_ALIVE = 1, CONNECTION_CLOSE = 2, CONNECTION_UPGRADE = 4 };

    // One field name with its values in order of arrival; names and values point into the
    // kept field lines.
    class HTTPFieldList {
    public:
        char** values;
        size_t count;
        const char* name; // as received
        size_t capacity;
        HTTPFieldList* next;

        // "name\0value, value\0" into buffer[copied ..]; returns the new count copied.
        size_t CopyFieldsToBuffer(char* buffer, size_t max, size_t copied);

    private:
        size_t CopyFieldNameToBuffer(char* buffer, size_t max, size_t copied);
        size_t CopyFiledValuesToBuffer(char* buffer, size_t max, size_t copied);
    };

    HTTPParser();
    ~HTTPParser();
    HTTPParser(const HTTPParser&) = delete;
    HTTPParser& operator=(const HTTPParser&) = delete;

    // Feeds the next bytes of a head. Returns the bytes consumed: all of them while the head is
    // incomplete, up to and including the LF of the empty line when it completes (the body
    // stays with the caller), 0 on an error. The outcome stands in result.
    size_t ReadRequestLine(const byte* data, size_t len, UHTTPRequestCheck* check);
    void Reset();
    HTTPFieldList* FindField(const char* name);
    // Some Transfer-Encoding value is "chunked" (any case).
    bool IsChunked();
    // One heap buffer with every field: name, NUL, values joined by ", ", NUL. The caller frees
    // it; null and 0 without fields.
    void GetFieldsBuffer(char** out, size_t* size);

    int state;
    HTTPStatus ownStatus;         // errors, and response codes without a table record
    const HTTPStatus* status;
    int method;                   // request method number, 0 for a response
    char* target;                 // request target, up to its "?"
    char* query;                  // after the target's "?", or null
    bool firstLineRead;
    int version;                  // major * 256 + minor
    HTTPFieldList* fields;        // newest name first
    size_t fieldsSize;            // bytes GetFieldsBuffer needs
    bool acceptsGzip;
    u64 contentLength;
    int connection;               // CONNECTION_* bits
    char* contentType;
    char* cookie;
    char* host;
    bool upgradeWebsocket;
    HTTPRange* ranges;
    HTTPRange* rangesTail;
    unsigned rangeCount;
    bool transferGzip;
    char* websocketKey;
    int websocketVersion;
    char* websocketProtocol;
    char* origin;
    char* ifNoneMatch;            // without its surrounding double quotes (own copy)
    int result;

private:
    struct RawLine {
        RawLine* next;
        char* text;
    };

    void Fail(int code);
    void AppendFirstLine(const byte* data, size_t len);
    bool ReadStatusLine();
    bool ReadMethod(UHTTPRequestCheck* check);
    bool CheckVersion(const char* v);
    size_t ReadLine(const byte* data, size_t len);
    // Room for one more field line of size bytes; fails the head (431) otherwise.
    bool FieldsFit(size_t size);
    void AddRawLine(const byte* data, size_t len);
    void ReadFieldLine();
    void SetKnownField(const char* name, char* value);
    void AddFieldValue(char* name, char* value);
    void ReadRanges(const char* value);
    void FreeAll();

    RawLine* rawLines;
    RawLine* rawLinesTail;
    char* partialLine;
    size_t partialLen;
    size_t partialCapacity;
    char* firstLine;
    size_t firstLineLen;
    size_t firstLineCapacity;
    size_t fieldBytes;     // field lines kept, with their line ends
    unsigned fieldLines;
};

}
