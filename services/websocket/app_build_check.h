#pragma once
// The build check of the web client: a page loaded from a folder of another build is sent to
// the folder of this one.
#include <string>

// The url with the build folder replaced by build, when the url (up to its query) ends in a
// folder "/<digit>...", not at its start, that is not "/" build "/"; false when it stays as it is.
bool AppBuildUrl(const char* url, const char* build, std::string* out);
