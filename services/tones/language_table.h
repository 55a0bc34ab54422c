#pragma once
// The languages of the localized texts: a row per language with its ISO 639 codes.

constexpr unsigned kLanguageRows = 28;
constexpr unsigned kDefaultLanguageRow = 6;  // English

// The row of a two-letter code (shorter than 3 characters) or three-letter code (longer),
// compared exactly; the default row for a null or unknown code.
unsigned LanguageIndex(const char* code);
// The language's own name of a row (UTF-8); null beyond the table.
const char* LanguageNativeName(unsigned row);
