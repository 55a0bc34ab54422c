#pragma once
// HTTP status records: code and "code reason" text, either a constant of the table or an
// owned heap copy for a code the table does not know.
#include <cstddef>

namespace HTTPLib {

class HTTPStatus {
public:
    HTTPStatus();
    // A constant record of the table.
    HTTPStatus(int code, const char* text);
    HTTPStatus(const HTTPStatus& other);
    HTTPStatus& operator=(const HTTPStatus& other);
    ~HTTPStatus();

    // An owned record with a copy of len bytes of text.
    void SetOwned(int code, const char* text, size_t len);

    bool isStatic; // text is a constant of the table, not owned
    int code;
    char* text;    // "404 Not Found"
    size_t length;

private:
    void Free();
};

// The known status codes and their texts, constant for the life of the program.
class HTTPStatusText {
public:
    // The record of code, or null for a code without one.
    static const HTTPStatus* Find(int code);
};

}
