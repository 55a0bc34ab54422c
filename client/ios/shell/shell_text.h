#pragma once
// Texts of the shell are strings of 16-bit code units that may also be null (absent).
#include <optional>
#include <string>

using ShellText = std::optional<std::u16string>;

// Null stays null.
ShellText ShellTextFromUtf8(const char* utf8);
// A null text is empty.
std::string ShellTextUtf8(const ShellText& text);
// printf into a string.
std::string ShellFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
