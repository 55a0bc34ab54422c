#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "appsharing/remote_control/key_codes.h"
#include "appsharing/remote_control/remote_control_impl.h"
#include "appsharing/remote_control/remote_keyboard.h"
#include "platform/quartz_events/quartz_events.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"

namespace {

// Coordinates pass through a percent scale of 100.
constexpr int scaleDivisor = 100;

i16 Percent(i64 value)
{
    return (i16)(u16)(u64)(value * 100 / scaleDivisor);
}

bool Present(const json_io& json, u16 root, const char* name)
{
    bool present = false;
    json.get_value(root, false, name, &present);
    return present;
}

}  // namespace

IRemoteControl* IRemoteControl::Create(IoMux* iomux, URemoteControl* user, IInstanceLog* log)
{
    return new RemoteControl(iomux, user, log);
}

RemoteControl::RemoteControl(IoMux* iomux, URemoteControl* user, IInstanceLog* log)
    : taskContext(iomux), log(log), user(user)
{
    task = new TaskMouseEvents(&taskContext, log);
    task->Start(this);
}

RemoteControl::~RemoteControl()
{
    // Deleted after the close completed, so the task is gone.
    delete task;
}

int RemoteControl::Scale(i64 value, i32 aspectRatio)
{
    i64 scaled = aspectRatio ? value * 100 / aspectRatio : value;
    if (scaled > INT32_MAX) return INT32_MAX;
    if (scaled < INT32_MIN) return INT32_MIN;
    return (int)scaled;
}

void RemoteControl::Queue(const MouseEventHelper& event)
{
    if (closing || !task) return;
    if (busy) {
        if (queue.size() >= maxQueuedEvents) {
            InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::Queue full, event dropped kind=%d", (void*)this, event.kind);
            return;
        }
        queue.push_back(event);
        return;
    }
    busy = true;
    std::deque<MouseEventHelper> batch{event};
    task->Hand(&batch);
}

void RemoteControl::FlushEvents()
{
    busy = false;
    if (closing || !task || queue.empty()) return;
    busy = true;
    task->Hand(&queue);
}

bool RemoteControl::Inside(const SharedWindow& window, const char* what, int x, int y)
{
    if (window.Contains(x, y)) return true;
    InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand mouse %s (%d,%d) outside the shared window (%d,%d %dx%d) dropped",
                      (void*)this, what, x, y, window.x, window.y, window.width, window.height);
    return false;
}

void RemoteControl::MouseMove(const SharedWindow& window, int x, int y, int scaledX, int scaledY)
{
    MouseEventHelper event;
    event.kind = MouseEventHelper::Move;
    event.x = Percent(window.x) + Percent(scaledX);
    event.y = Percent(window.y) + Percent(scaledY);
    if (!Inside(window, "move", event.x, event.y)) return;
    event.flagA = rightHeld;
    event.flagB = leftHeld;
    Queue(event);
}

void RemoteControl::SendCommand(const SharedWindow& window, const char* json, size_t len)
{
    if (!json) len = 0;
    std::string text(json ? json : "", len);
    InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand (%s) len=%d aspectRatio=%d", (void*)this, text.c_str(),
                      (int)len, window.aspectRatio);
    // The reader rewrites its text; the copy above stays whole for a deferred command.
    std::string scratch = text;
    auto reader = std::make_unique<json_io>(scratch.data());
    u16 root = reader->decode() ? reader->get_first(json_io::OBJECT, json_io::NONE) : json_io::NONE;
    if (root == json_io::NONE) {
        InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand Failed to decode json message", (void*)this);
        return;
    }
    const char* mt = reader->get_string(root, "mt");
    if (!mt) {
        InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand no message type available", (void*)this);
        return;
    }
    if (!strcmp(mt, "mouse")) {
        Mouse(window, *reader, root);
    } else if (!strcmp(mt, "keyboard")) {
        Keyboard(window, text.data(), text.size(), *reader, root);
    } else {
        InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand wrong message received (%s)", (void*)this, mt);
    }
}

void RemoteControl::Mouse(const SharedWindow& window, json_io& json, u16 root)
{
    bool hasX = false, hasY = false;
    int x = json.get_int(root, "x", &hasX);
    int y = json.get_int(root, "y", &hasY);
    if (hasX && hasY) {
        int px = Scale(Scale(x, window.aspectRatio) + (i64)window.x, 0);
        int py = Scale(Scale(y, window.aspectRatio) + (i64)window.y, 0);
        static const struct {
            const char* name;
            bool right;
            bool pressed;
        } buttons[] = {{"leftUp", false, false}, {"leftDown", false, true}, {"rightUp", true, false}, {"rightDown", true, true}};
        for (const auto& button : buttons) {
            if (!Present(json, root, button.name)) continue;
            InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand mouse %s (%d,%d) (%d,%d) r=%d", (void*)this,
                              button.name, x, y, px, py, window.aspectRatio);
            bool held = button.right ? rightHeld : leftHeld;
            if (button.pressed || !held) {
                if (!Inside(window, button.name, px, py)) return;
            } else {
                // A held button is let go at the nearest point of the window: it never stays down.
                px = (int)std::max<i64>(window.x, std::min<i64>(px, (i64)window.x + std::max(window.width, 1) - 1));
                py = (int)std::max<i64>(window.y, std::min<i64>(py, (i64)window.y + std::max(window.height, 1) - 1));
            }
            MouseEventHelper event;
            event.kind = MouseEventHelper::Click;
            event.x = px;
            event.y = py;
            event.flagA = button.right;
            event.flagB = button.pressed;
            if (button.right) rightHeld = button.pressed;
            else leftHeld = button.pressed;
            Queue(event);
            return;
        }
        return;
    }
    bool hasWheel = false;
    int wheel = json.get_int(root, "wheel", &hasWheel);
    if (!hasWheel) {
        InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand unknown parameters received", (void*)this);
        return;
    }
    InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand mouse wheel=%d", (void*)this, wheel);
    MouseEventHelper event;
    event.kind = MouseEventHelper::Wheel;
    event.x = wheel;
    Queue(event);
}

int RemoteControl::ModifierOf(const char* code)
{
    if (!code) return 0;
    if (!strcmp(code, "ShiftLeft") || !strcmp(code, "ShiftRight")) return ModShift;
    if (!strcmp(code, "ControlLeft") || !strcmp(code, "ControlRight")) return ModControl;
    if (!strcmp(code, "AltLeft") || !strcmp(code, "AltRight")) return ModAlt;
    if (!strcmp(code, "CmdLeft") || !strcmp(code, "CmdRight")) return ModCommand;
    return 0;
}

void RemoteControl::RunDeferred(const SharedWindow& window)
{
    if (!commandDeferred) return;
    std::string command;
    command.swap(deferredCommand);
    commandDeferred = false;
    SendCommand(window, command.data(), command.size());
}

void RemoteControl::PostKey(int code, bool down)
{
    if (URemoteKeyboard* keyboard = RemoteControlKeyboard()) keyboard->KeyboardEvent(code, down);
    else InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand no keyboard to post %d", (void*)this, code);
}

void RemoteControl::Keyboard(const SharedWindow& window, const char* text, size_t len, json_io& json, u16 root)
{
    const char* keyUp = json.get_string(root, "keyUp");
    const char* keyDown = json.get_string(root, "keyDown");
    const char* code = json.get_string(root, "code");
    if (keyUp) {
        if (keyPending) {
            if (!commandDeferred) {
                keyPending = false;
            } else if (pendingKey != keyUp) {
                keyPending = false;
                RunDeferred(window);
            }
        }
        CGEventFlags hid = CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState);
        int modifier = ModifierOf(code);
        modifiers &= ~modifier;
        int keyCode = RemoteKeyCode(keyUp);
        InstanceLogPrintf(log, remoteControlLogFlag,
                          "RemoteControl(%p)::SendCommand keyboard isKeyUp keyUp=%s code=%s (%x) keys(s=%d,c=%d,m=%d,cmd=%d) specialKeys=%x",
                          (void*)this, keyUp, code ? code : "", keyCode, (hid & kCGEventFlagMaskShift) != 0,
                          (hid & kCGEventFlagMaskControl) != 0, (hid & kCGEventFlagMaskAlternate) != 0,
                          (hid & kCGEventFlagMaskCommand) != 0, modifiers);
        PostKey(keyCode, false);
        if (keyPending) {
            keyPending = false;
            RunDeferred(window);
        }
        return;
    }
    if (!keyDown) return;
    if (modifiers == 0 && RemoteIsLetterKey(code)) {
        if (keyPending && !commandDeferred) {
            deferredCommand.assign(text, len);
            commandDeferred = true;
            return;
        }
        if (keyPending) {
            keyPending = false;
            RunDeferred(window);
        }
        pendingKey = keyDown;
        keyPending = true;
    } else {
        keyPending = false;
        commandDeferred = false;
        deferredCommand.clear();
    }
    int modifier = ModifierOf(code);
    if (modifier != ModCommand) modifiers |= modifier;
    int keyCode = RemoteKeyCode(keyDown);
    CGEventFlags hid = CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState);
    InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::SendCommand keyboard isKeyDown keyDown=%s code=%s(%d) (%x) specialKeys=%x",
                      (void*)this, keyDown, code ? code : "", keyCode, (unsigned)hid, modifiers);
    PostKey(keyCode, true);
}

void RemoteControl::Close()
{
    if (closing) return;
    closing = true;
    queue.clear();
    if (!task) {
        user->RemoteControlCloseComplete();
        return;
    }
    task->Close();
}

void RemoteControl::TaskComplete(ITask*)
{
    InstanceLogPrintf(log, remoteControlLogFlag, "RemoteControl(%p)::TaskComplete", (void*)this);
    delete task;
    task = nullptr;
    user->RemoteControlCloseComplete();
}
