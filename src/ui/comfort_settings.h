#pragma once
// The two comfort settings every effect consults: "Reduce flashing" (fades, glides and
// slow pulses in place of hard flashes, a lighter hurt veil, no camera shake) and "Reduce
// motion" (no camera shake, the menu's drifting decorations hold still). Kept in the
// record under "ReduceFlashing" and "ReduceMotion" (1 on, absent or 0 off) and mirrored in
// two flags that effects read every frame, so a switch applies at once.
namespace engine {
class Store;
}

namespace vorsilt {

class ComfortSettings {
public:
    static inline bool reduceFlashing = false;
    static inline bool reduceMotion = false;

    // Reads both from the record: at launch and as every run starts (so a replay plays
    // with the settings its run had).
    static void load(engine::Store& store);
    // The Settings switches: flag and record together.
    static void setReduceFlashing(engine::Store& store, bool on);
    static void setReduceMotion(engine::Store& store, bool on);
    // Writes the player's own choices back into a record just wiped (the progress reset).
    static void keepIn(engine::Store& store);

    static void resetStatics();

private:
    // The flag and the renderer's steady effects together.
    static void showFlashing(bool reduce);
};

}  // namespace vorsilt
