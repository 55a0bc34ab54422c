#pragma once
// The system's sharing service for composing an e-mail: the items become a new message that the
// user sends (a text is the message's body, a file URL an attachment, in the order given).
#include <string>
#include <vector>

struct SharingItem {
    enum class Kind { Text, File } kind;
    std::string value;  // the text, or the file's absolute path
};

// False when there is nothing to compose (no item).
bool SharingServiceComposeEmail(const std::vector<SharingItem>& items);
