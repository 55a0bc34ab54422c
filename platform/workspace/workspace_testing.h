#pragma once
// Test controls of the workspace stand-in.
#include <string>
#include <vector>

// The URLs opened so far, oldest first; Take also forgets them.
std::vector<std::string> WorkspaceTakeOpenedURLs();
