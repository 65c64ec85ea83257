// Sources keep their play state in real time, with or without a device.
#include <gtest/gtest.h>

#include "platform/audio_source.h"
#include "platform/shared_state.h"

using namespace engine;

TEST(AudioSource, PlaysForTheClipsLengthAndFollowsTheFilterAndSettings) {
    resetSharedState();
    World world;
    auto* sys = world.system<AudioSystem>();
    ASSERT_NE(sys, nullptr);
    auto clip = std::make_shared<AudioClip>();
    clip->name = "beep";
    clip->samples.assign(48000 / 2, 0.25f);  // half a second, mono
    sys->library()["beep"] = clip;
    Mixer mixer;
    sys->attachMixer(&mixer);

    Object& o = world.createObject("Music");
    auto& src = o.addComponent<AudioSource>();
    src.clip = "beep";
    src.music = true;
    auto& filter = o.addComponent<LowPassFilter>();
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    filter.cutoffFrequency = 400;
    world.setTimeScale(0);  // real time goes on while the game is paused
    world.frames(20, 1.0 / 60);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_FLOAT_EQ(mixer.lowPassCutoff(AudioBus::Music), 400.0f);
    EXPECT_GE(mixer.lowPassCutoff(AudioBus::Effects), Mixer::kLowPassOff);
    world.frames(12, 1.0 / 60);
    EXPECT_FALSE(src.isPlaying());

    src.clip = "missing";  // an unknown clip plays nothing and never crashes
    src.Play();
    EXPECT_FALSE(src.isPlaying());
    src.PlayOneShot("beep");
    EXPECT_EQ(sys->oneShotsPlayed(), 1);
}
