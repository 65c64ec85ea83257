#pragma once
// Applies the music preference to the scene's music player every frame, and lifts its
// pitch while the background is dark.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class MusicManager : public engine::Component {
public:
    engine::Handle<engine::AudioSource> thisMusic;  // unset: the source on this object
    float comboPitch = 1.1f;                        // pitch on a dark background

    static void reflect(engine::Reflect<MusicManager>& r);
    void onCreate() override;
    void onFrame() override;
};

}  // namespace vorsilt
