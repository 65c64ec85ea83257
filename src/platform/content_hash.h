#pragma once
// The digest a replay names its content by: the game's boot takes it of the folder it
// loads, and a check compares a replay's against it.
#include <cstdint>
#include <string>

namespace engine {

// A digest of the content files under `dir` (isContentFile: paths and bytes, in path
// order): exactly what the game loads, so a note beside them changes nothing.
uint64_t contentHash(const std::string& dir);

}  // namespace engine
