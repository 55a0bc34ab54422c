#pragma once
// One typed argument of a ring post, checked against the letter of the signature it fills:
// 'A' text (null allowed), 'B' bytes copied by the ring, 'M' memory passed on without a copy,
// 'Z' flag, any other letter an integer.
#include "sdk/common/base/types.h"

class IIosMemory;

struct IosArg {
    enum class Kind { Text, Bytes, Memory, Flag, Int };

    static IosArg Text(const char* text) { return IosArg{Kind::Text, text, nullptr, 0, 0, nullptr}; }
    static IosArg Bytes(const void* data, u32 len) { return IosArg{Kind::Bytes, nullptr, data, len, 0, nullptr}; }
    static IosArg Memory(IIosMemory* mem) { return IosArg{Kind::Memory, nullptr, nullptr, 0, 0, mem}; }
    static IosArg Memory(const void* data, u32 len) { return IosArg{Kind::Memory, nullptr, data, len, 0, nullptr}; }
    static IosArg Flag(bool on) { return IosArg{Kind::Flag, nullptr, nullptr, 0, on ? 1 : 0, nullptr}; }
    static IosArg Int(int value) { return IosArg{Kind::Int, nullptr, nullptr, 0, value, nullptr}; }

    Kind kind;
    const char* text;
    const void* data;
    u32 len;
    int value;
    IIosMemory* memory;
};

inline IosArg::Kind IosArgKindOf(char letter)
{
    switch (letter) {
    case 'A': return IosArg::Kind::Text;
    case 'B': return IosArg::Kind::Bytes;
    case 'M': return IosArg::Kind::Memory;
    case 'Z': return IosArg::Kind::Flag;
    default: return IosArg::Kind::Int;
    }
}
