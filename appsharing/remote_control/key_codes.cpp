#include "appsharing/remote_control/key_codes.h"

#include <cstring>

namespace {

struct KeyRow {
    const char* name;
    int code;
};

// In the order of the virtual key codes. The keypad rows carry names that an earlier row has
// already, so a name always finds the main keyboard's key.
constexpr KeyRow keyRows[] = {
    {"a", 0}, {"s", 1}, {"d", 2}, {"f", 3}, {"h", 4}, {"g", 5}, {"z", 6}, {"x", 7},
    {"c", 8}, {"v", 9}, {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15},
    {"y", 16}, {"t", 17}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"6", 22}, {"5", 23},
    {"=", 24}, {"9", 25}, {"7", 26}, {"-", 27}, {"8", 28}, {"0", 29}, {"]", 30}, {"o", 31},
    {"u", 32}, {"[", 33}, {"i", 34}, {"p", 35}, {"Return", 36}, {"l", 37}, {"j", 38}, {"'", 39},
    {"k", 40}, {";", 41}, {"\\", 42}, {",", 43}, {"/", 44}, {"n", 45}, {"m", 46}, {".", 47},
    {"Tab", 48}, {" ", 49}, {"`", 50}, {"Backspace", 51}, {"Enter", 52}, {"Escape", 53},
    {"Command", 55}, {"Meta", 55}, {"Shift", 56}, {"CapsLock", 57}, {"Alt", 58}, {"Control", 59},
    {"rightShift", 60}, {"AltGraph", 61}, {"rightControl", 62},
    {".", 65}, {"*", 67}, {"+", 69}, {"Clear", 71}, {"/", 75}, {"Enter", 76}, {"=", 81},
    {"0", 82}, {"1", 83}, {"2", 84}, {"3", 85}, {"4", 86}, {"5", 87}, {"6", 88}, {"7", 89},
    {"8", 91}, {"9", 92},
    {"F5", 96}, {"F6", 97}, {"F7", 98}, {"F3", 99}, {"F8", 100}, {"F9", 101}, {"F11", 103},
    {"F13", 105}, {"F14", 107}, {"F10", 109}, {"F12", 111}, {"F15", 113}, {"Help", 114},
    {"Home", 115}, {"PageUp", 116}, {"Delete", 117}, {"F4", 118}, {"End", 119}, {"F2", 120},
    {"PageDown", 121}, {"F1", 122}, {"ArrowLeft", 123}, {"ArrowRight", 124}, {"ArrowDown", 125},
    {"ArrowUp", 126},
};

constexpr const char* letterKeys[] = {
    "KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP",
    "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL", "KeyZ",
    "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "Space", "Comma", "Period", "Slash",
};

}  // namespace

int RemoteKeyCode(const char* name)
{
    if (!name) return 0;
    for (const KeyRow& row : keyRows) {
        if (!strcmp(row.name, name)) return row.code;
    }
    return 0;
}

bool RemoteIsLetterKey(const char* code)
{
    if (!code) return false;
    for (const char* letter : letterKeys) {
        if (!strcmp(letter, code)) return true;
    }
    return false;
}
