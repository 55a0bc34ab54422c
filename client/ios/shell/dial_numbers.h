#pragma once
// What a dialled text is: a name or a number, its dialable characters, an emergency number.
// Texts are UTF-8.
#include <string>

// A character other than the digits and "+-*/()#," and space: a name rather than a number.
bool number_is_h323(const std::string& text);
// Only 0-9, "#", "*", "+" and "," kept, in order.
std::string stripSeparators(const std::string& text);
// Exactly "112", "911" or "999".
bool isEmergencyNumber(const std::string& text);
