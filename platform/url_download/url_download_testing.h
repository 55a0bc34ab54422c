#pragma once
// Test controls of the URL download stand-in.
#include <string>
#include <vector>

// Answers url with data and the suggested file name (empty: none).
void UrlDownloadServe(const std::string& url, const std::vector<unsigned char>& data, const std::string& suggestedFileName);
void UrlDownloadReset();
