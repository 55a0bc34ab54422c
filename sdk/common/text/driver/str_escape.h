#pragma once
// Escaping of text for XML, URLs, forms and quoted strings into bounded buffers. A null input
// gives an empty terminated output.
#include "sdk/common/base/types.h"

namespace str {

// At most size - 1 bytes, never ending inside a UTF-8 character. Terminated; returns the length.
int copy_utf8(const char* in, char* out, int size);
// The five markup characters as entities; an entity that does not fit whole ends the output,
// so that a cut text is still well-formed. Terminated; returns the length.
int to_xml(const char* in, char* out, int size);
// As to_xml, with two-byte characters up to U+00FF written as their Latin-1 byte.
int to_xml_latin1(const char* in, char* out, int size);
// Letters, digits and *-._ kept, space as '+', every other byte as %XX; an escape that does not
// fit ends the output. Terminated; returns the length.
int url_encode_form(const char* in, char* out, int size);
// Space as '+', LF CR % + < > { } as %XX, every other byte kept.
int url_encode(const char* in, char* out, int size);
// Letters and digits kept, every other byte as =XX while the count of 1 per kept and 4 per
// escaped byte allows. Terminated; returns out.
char* encode_equals_hex(const char* in, char* out, int size);
// A backslash before '"', '\'' and '\\'. Writes at *position, moves it past the terminator
// and returns where the text starts.
char* escape_quotes(const char* in, char** position, int size);

}
