#pragma once

#include <functional>

class App;

// The window program: sets the process up, shows the window, opens the photo given as the one
// argument ("Open with", a file association), and runs the event loop until the window closes.
// shown, when given, runs once the window is shown, before any photo opens.
int run_window_program(int argc, char** argv, const std::function<void(App&)>& shown = {});
