#pragma once
// Texts of the shell are strings of 16-bit code units that may also be null (absent).
#include <optional>
#include <string>

using ShellText = std::optional<std::u16string>;
