#pragma once
// The CoreGraphics stand-in's desktop with one window to share: "notes.txt" of the Editor
// application, at (100, 60), showing the test's picture.
#include "platform/core_graphics/core_graphics_testing.h"
#include "test/appsharing/test_pictures.h"

constexpr CGWindowID editorWindow = 7;

inline SimPicture Picture(const TestPicture& p)
{
    SimPicture s;
    s.width = p.width;
    s.height = p.height;
    s.pixels = p.pixels;
    return s;
}

// Starts the stand-in anew with a 1280 x 720 display and the editor's window.
inline void ShowEditorWindow(const TestPicture& window)
{
    CgSimReset();
    TestPicture desktop(1280, 720, 0xff305070);
    CgSimSetDisplay(1, 1280, 720, Picture(desktop));
    CgSimSetProcessPath(100, "/Applications/Editor.app/Contents/MacOS/Editor");
    CGWindowInfo info;
    info.number = editorWindow;
    info.ownerPid = 100;
    info.hasOwnerName = true;
    info.ownerName = "Editor";
    info.hasName = true;
    info.name = "notes.txt";
    info.bounds = {{100, 60}, {(double)window.width, (double)window.height}};
    CgSimSetWindow(info, Picture(window));
}
