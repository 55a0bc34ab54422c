#pragma once
// One web-server resource request of the forms bridge.
#include "client/ios/shell/shell_text.h"

class WebserverGetData {
public:
    WebserverGetData(const ShellText& context, const ShellText& resourceName) : context(context), resourceName(resourceName) {}

    ShellText context;
    ShellText resourceName;
};
