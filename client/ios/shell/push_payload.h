#pragma once
// Remote-notification payloads: an outer JSON object with a type, a per-message salt, data
// enciphered with RC4 (hexadecimal digit pairs) and an optional badge; the inner JSON object is
// deciphered under the key made of the salt's bytes, ':' and the push password's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/ios/shell/json_io.h"

struct PushPayload {
    std::optional<std::u16string> type, salt, data;
    std::optional<std::u16string> badge;  // a bare token
};

// A JSON object text (UTF-8) into doc; false when it is not one.
bool ReadJsonObject(const std::string& text, JsonIo* doc);
// The quoted value of the root object's member, UTF-8; nothing when missing.
std::optional<std::string> JsonText(const JsonIo& doc, uint16_t base, const char16_t* name);
// The outer payload's members; false when the text is no JSON object.
bool ReadPushPayload(const std::string& text, PushPayload* payload);
// Hexadecimal digit pairs (either case) as bytes, an odd last digit ignored; nothing when another
// character is among them.
std::optional<std::vector<uint8_t>> HexBytes(const std::u16string& text);
// The salt's characters (their low 8 bits), ':', the password's bytes.
std::vector<uint8_t> PushKey(const std::u16string& salt, const std::vector<uint8_t>& password);
// The deciphered data as text; nothing when the data is no hexadecimal text or the result is not
// UTF-8.
std::optional<std::string> DecipherPushData(const std::u16string& salt, const std::u16string& data,
                                            const std::vector<uint8_t>& password);
