#pragma once
// The messages the sharing service stand-in composed, as the user would have been shown them.
#include <string>
#include <vector>

#include "platform/sharing_service/sharing_service.h"

struct ComposedEmail {
    std::string body;
    std::vector<std::string> attachments;
};

// Every message composed since the last call, oldest first.
std::vector<ComposedEmail> SharingServiceTestingTakeEmails();
