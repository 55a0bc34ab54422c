#pragma once
// Lines of a program's log in the order expected.
#include <string>
#include <vector>

// The first of lines that is not found in log after the one before it (each at a line's start);
// empty when all are there in this order.
inline std::string MissingInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = log.find("\n" + line, at);
        if (found == std::string::npos) return line;
        at = found + 1;
    }
    return "";
}
