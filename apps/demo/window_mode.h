// The plant browser in a real window: a person uses it with a real mouse and keyboard instead of
// the scripted session.
#pragma once
#include <functional>
#include <string>

#include <windows.h>

// Whether this build has the window mode (it needs SDL2 when it is configured).
bool window_mode_available();

// Shows the virtual screen in a real window and runs the host's message loop (`run`) until the
// frame closes; closing the real window closes the frame. After each input it handled, it prints
// one line: the input, the time it took to reach the screen, the tree's selection, the label
// being edited and the rows the tree shows (label and button points on the screen). F12 saves the
// screen as `png`. Returns the loop's exit code, or 1 when no window can be opened.
int run_interactive(HWND frame, const std::function<int()>& run, const std::wstring& png);
