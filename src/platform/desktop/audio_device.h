#pragma once
// The engine's mixer played through SDL's audio device: SDL's audio thread pulls
// interleaved stereo floats from Mixer::render.
#include <cstdint>
#include <string>

#include "platform/frontend_session.h"

namespace engine::desktop {

class AudioDevice final : public AudioSink {
public:
    AudioDevice() = default;
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default output and starts pulling from `mixer`, which must outlive the
    // device (or close() first). False with a reason when there is no usable output.
    bool open(Mixer& mixer, std::string* error) override;
    void close() override;
    bool isOpen() const { return device_ != 0; }
    int sampleRate() const { return rate_; }

private:
    uint32_t device_ = 0;
    int rate_ = 0;
    bool ownsAudio_ = false;
};

}  // namespace engine::desktop
