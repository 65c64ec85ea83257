#include "platform/desktop/audio_device.h"

#include <SDL.h>

#include "platform/audio.h"

namespace engine::desktop {

namespace {

void pull(void* userdata, Uint8* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(userdata);
    mixer->render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(Mixer& mixer, std::string* error) {
    close();
    const auto fail = [error] {
        if (error) *error = std::string("no audio device (") + SDL_GetError() + ")";
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fail();
        return false;
    }
    ownsAudio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms at 48 kHz: short enough for hits to feel immediate
    want.callback = pull;
    want.userdata = &mixer;
    // The mixer speaks 48 kHz float stereo only; SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        fail();
        close();
        return false;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (ownsAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudio_ = false;
}

}  // namespace engine::desktop
