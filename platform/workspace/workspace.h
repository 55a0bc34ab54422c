#pragma once
// The workspace opens a URL with the application of its scheme ("tel:" the telephony handler,
// "http:" the browser, the application's own schemes the application). Any thread.
#include <string>

// False when no application takes the URL (here: an empty URL).
bool WorkspaceOpenURL(const std::string& url);
