#pragma once
// Splits a URL text into spans of the caller's text, without copying or allocating.
#include <cstddef>
#include <string>

// A part of the parsed text: begin and end (exclusive); both null when the part is absent.
struct UrlSpan {
    const char* begin = nullptr;
    const char* end = nullptr;

    bool present() const { return begin != nullptr; }
    size_t length() const { return begin ? (size_t)(end - begin) : 0; }
    void Clear();
};

// At most one of addressHost (bracketed IPv6 literal with its brackets, or dotted decimal)
// and nameHost is set. The parsed text must outlive the record.
struct UrlParts {
    UrlParts() { Clear(); }
    void Clear();

    UrlSpan scheme;
    UrlSpan slashes;
    UrlSpan user;
    UrlSpan password;
    UrlSpan addressHost;
    UrlSpan nameHost;
    UrlSpan port;
    UrlSpan path; // directory part, up to and including its last slash
    UrlSpan file; // last segment of the path
    UrlSpan fragment;
    UrlSpan query;
    UrlSpan params;
};

// False for a null or empty text and for a text whose scheme colon is its last character.
bool UrlParse(UrlParts* parts, const char* url);

// The text for a log line: the user information of the authority (user name and password) and
// every value of the query become "****", also where the text does not parse.
std::string UrlForLog(const char* url);
