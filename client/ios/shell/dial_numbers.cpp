#include "client/ios/shell/dial_numbers.h"

#include <string_view>

bool number_is_h323(const std::string& text)
{
    for (char c : text)
        if (!(c >= '0' && c <= '9') && std::string_view("+-*/()#, ").find(c) == std::string_view::npos) return true;
    return false;
}

std::string stripSeparators(const std::string& text)
{
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == ',') out += c;
    return out;
}

bool isEmergencyNumber(const std::string& text)
{
    return text == "112" || text == "911" || text == "999";
}
