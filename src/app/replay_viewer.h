#pragma once
#include <string>

namespace vorsilt::cli {

// Lets the window's game check new board entries and show any entry's replay, each in
// a process of its own.
void installReplayViewer(const std::string& contentDir);

}  // namespace vorsilt::cli
