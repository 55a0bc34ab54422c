#include "platform/dock_tile/dock_tile.h"

#include <mutex>
#include <vector>

#include "platform/dock_tile/dock_tile_testing.h"
#include "platform/log/platform_log.h"

namespace {

std::mutex lock;
std::optional<std::string> shown;
std::vector<std::string> labels;

}  // namespace

bool DockTileExists()
{
    return true;
}

void DockTileSetBadgeLabel(const std::optional<std::string>& label)
{
    PlatformLog("Dock badge %s", label ? label->c_str() : "removed");
    std::lock_guard<std::mutex> g(lock);
    shown = label;
    labels.push_back(label ? *label : "none");
}

std::vector<std::string> DockTileTakeLabels()
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> r;
    r.swap(labels);
    return r;
}

std::optional<std::string> DockTileBadgeLabel()
{
    std::lock_guard<std::mutex> g(lock);
    return shown;
}
