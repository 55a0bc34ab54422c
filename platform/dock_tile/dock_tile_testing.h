#pragma once
// Test controls of the Dock tile stand-in.
#include <optional>
#include <string>
#include <vector>

// The labels set so far ("none" for a removal), oldest first; Take also forgets them.
std::vector<std::string> DockTileTakeLabels();
// The label shown now.
std::optional<std::string> DockTileBadgeLabel();
