#pragma once
// Maps names to numbers through a small constant table.

struct LookupEntry {
    int value;
    const char* name;
};

// The value of the first entry named name. The table ends with an entry whose name is null;
// its value is the answer for an unknown or null name.
int LookupValueByName(const LookupEntry table[], const char* name);
