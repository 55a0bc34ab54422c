#pragma once
// Where remote control hands the keys it injects: the process's UI bridge, set once by the
// program when its UI side exists. Without one, keys are logged and dropped. Event-loop thread.
class URemoteKeyboard {
public:
    // keyCode is a macOS virtual key code.
    virtual void KeyboardEvent(int keyCode, bool keyDown) = 0;

protected:
    ~URemoteKeyboard() = default;
};

void RemoteControlSetKeyboard(URemoteKeyboard* keyboard);
URemoteKeyboard* RemoteControlKeyboard();
