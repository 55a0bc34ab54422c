#pragma once
// The JSON texts inside sharing messages: the session description of CREATE_SESSION and
// RCP_CREATE_SESSION, and the {"participant"} of GiveControlTo and TakeControl. Written
// compactly without a terminator; read from a copy, so the message is never touched.
#include <cstddef>
#include <optional>
#include <string>

// {"name", "description", "sender"}: each key is read when present; the text is written only
// when all three are known.
struct SessionDescription {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> sender;
    bool Complete() const { return name && description && sender; }
    bool operator==(const SessionDescription&) const = default;
};

// The JSON of a complete description, in key order name, description, sender; empty otherwise.
std::string SessionDescriptionJson(const SessionDescription& d);
// False when the text is no JSON object; d then holds no key.
bool ReadSessionDescription(const char* text, size_t length, SessionDescription* d);

std::string ParticipantJson(const std::string& participant);
// False when the text is no JSON object or has no string "participant".
bool ReadParticipant(const char* text, size_t length, std::string* participant);
