#pragma once
// A badge count waiting to be applied: which reference it counts and its text.
#include "client/ios/shell/shell_text.h"

class BadgeCount {
public:
    BadgeCount(const ShellText& ref, int count, const ShellText& text) : ref(ref), count(count), text(text) {}

    ShellText ref;
    int count = 0;
    ShellText text;
};
