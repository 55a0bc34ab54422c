#pragma once
// How the tests write down a client's failure report: "failed <error> <text>", with a server's
// code (class * 256 + number) as the number it stands for.
#include <cstdio>
#include <string>

inline std::string TurnFailure(int error, const char* text)
{
    char b[32];
    snprintf(b, sizeof(b), "failed %d ", error >= 256 ? (error >> 8) * 100 + (error & 0xff) : error);
    return b + std::string(text ? text : "(null)");
}
