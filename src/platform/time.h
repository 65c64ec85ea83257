#pragma once
// The frame's clocks. Scaled values follow the engine's time scale; unscaled ones do not.

namespace engine {

struct Time {
    static constexpr float kPhysicsStep = 0.02f;   // seconds of scaled time per physics step
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    // A frame of a live clock longer than this is a stall, and counts as one physics step.
    static constexpr float kStallTime = 0.1f;

    float timeScale = 1.0f;
    float deltaTime = 0;            // this frame (0.02 inside a physics step)
    float unscaledDeltaTime = 0;
    double time = 0;                // scaled seconds since start
    double unscaledTime = 0;
    double timeSinceLevelLoad = 0;  // scaled seconds since the current scene loaded
    double realtimeSinceStartup = 0;
    double physicsTime = 0;         // scaled time of the last physics step
    long long frameCount = 0;
    long long physicsStepCount = 0;
    bool inPhysicsStep = false;
};

}  // namespace engine
