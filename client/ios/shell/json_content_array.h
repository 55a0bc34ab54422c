#pragma once
// The item array of the shell's JSON document.
#include "client/ios/shell/json_content.h"
#include "client/ios/shell/shell_content_array.h"

using JsonContentArray = ShellContentArray<JsonContent>;
