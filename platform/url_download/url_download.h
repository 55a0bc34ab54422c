#pragma once
// A synchronous download of a URL, as the system's URL loading does it: the data and the file
// name the response suggests, or an error text. Blocks for at most timeoutMs.
#include <string>
#include <vector>

bool UrlDownloadSync(const std::string& url, unsigned timeoutMs, std::vector<unsigned char>* data,
                     std::string* suggestedFileName, std::string* error);
