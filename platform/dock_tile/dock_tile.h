#pragma once
// The application's tile in the Dock and its badge label. Main thread.
#include <optional>
#include <string>

// Whether the application has a tile (it does while it runs as a regular application; here always).
bool DockTileExists();
// No label removes the badge.
void DockTileSetBadgeLabel(const std::optional<std::string>& label);
