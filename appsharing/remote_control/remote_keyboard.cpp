#include "appsharing/remote_control/remote_keyboard.h"

#include <atomic>

// Set by the program's thread, read by the core thread.
static std::atomic<URemoteKeyboard*> remoteKeyboard{nullptr};

void RemoteControlSetKeyboard(URemoteKeyboard* keyboard)
{
    remoteKeyboard.store(keyboard);
}

URemoteKeyboard* RemoteControlKeyboard()
{
    return remoteKeyboard.load();
}
