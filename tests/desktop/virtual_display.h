// Tests that open the game's window do it in a virtual display of their own, through
// scripts/virtual-display (which also serves the scripts): it keeps the display server from
// turning the command's exit status into its own, and leaves no server running afterwards.
// Such tests are listed in VORSILT_DISPLAY_TESTS (CMakeLists.txt), which runs them in turn.
#pragma once

#include <cstdlib>
#include <string>

inline bool haveVirtualDisplay() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

// The start of a shell command line that runs the rest of it in a virtual display, on
// software GL. Under the sanitizers the child still stops on any memory error; only leak
// checking is off, as the GL driver and the desktop bus keep allocations past exit (our own
// code's leaks are the unit tests' to find).
inline std::string inVirtualDisplay() {
    return "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" LIBGL_ALWAYS_SOFTWARE=1 " VORSILT_SOURCE_DIR "/scripts/virtual-display ";
}
