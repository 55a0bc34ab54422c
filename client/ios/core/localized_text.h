#pragma once
// The user-interface texts in 28 languages: row by meaning, column by language (6 is English;
// the service host turns a language code into a column).

constexpr int localizedRows = 51;
constexpr int localizedColumns = 28;
constexpr int localizedEnglish = 6;

// The text of row in column; a row or column outside the table gives "".
const char* LocalizedText(int row, int column);
// The column clamped into the table (English for anything outside).
int LocalizedColumn(int column);
