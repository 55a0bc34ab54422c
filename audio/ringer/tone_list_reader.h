#pragma once
// Reads the shell's tone list text in place: elements <tune tag='ident' title='title' ...> (or
// <tone ...>), values written with XML entities and free of apostrophes. Walking the list in order
// is cheap: a cursor continues from the current element when the next one asked for lies ahead.
#include <cstddef>

class ToneListReader {
public:
    // element: "tune" or "tone". The text is not copied; it lives as long as the process.
    ToneListReader(const char* text, const char* element);

    unsigned Count() const { return count; }
    // Decoded values of element index, null when there is none; valid until the next call of
    // the same accessor. A value longer than its buffer is cut at a character boundary.
    const char* Ident(unsigned index);
    const char* Title(unsigned index);
    // The decoded title of the first element whose tag equals ident exactly, into out (cut at a
    // character boundary to fit size); false when no element has that tag.
    bool TitleOf(const char* ident, char* out, size_t size) const;

    static constexpr size_t titleSize = 256;
    static constexpr size_t identSize = 1024;

private:
    // The text after the opening of element index, null when there is none.
    const char* Seek(unsigned index);
    // The title's text after the ident that starts at p; null when the element has none.
    static const char* TitleStart(const char* p);

    const char* text;
    char opening[16];
    size_t openingLength;
    unsigned count;
    unsigned cursorIndex;
    const char* cursor;  // after the opening of element cursorIndex; null before the first seek
    char title[titleSize];
    char ident[identSize];
};

// Copies the value that runs from value up to the next apostrophe (or the end) into out, cut at
// a UTF-8 character boundary to fit size, and decodes its XML entities in place.
void CopyToneValue(const char* value, char* out, size_t size);
