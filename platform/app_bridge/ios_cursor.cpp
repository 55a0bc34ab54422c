#include "platform/app_bridge/ios_cursor.h"

const IosCursorImage* ios_cursor_image = nullptr;
IosPoint ios_cursor_hotspot = {0, 0};
