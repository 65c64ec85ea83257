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

// The web page makes its music after its first frame: loops wait, silent, and a source
// already playing one starts it when it is made, with the samples it would have had.
TEST(AudioSource, MusicMadeLaterStartsWhenMadeWithTheSameSamples) {
    resetSharedState();
    const std::string text = R"({"sounds": [{"name": "blip", "wave": "sine", "frequency": 440, "duration": 0.05}],
      "music": [{"name": "tune", "bpm": 120, "bars": 1, "tracks": [{"wave": "sine", "notes": "A4 - C5 -"},
                                                                  {"wave": "noise", "notes": ". A4 . A4"}]},
                {"name": "other", "bpm": 120, "bars": 1, "tracks": [{"wave": "square", "notes": "E4"},
                                                                   {"wave": "triangle", "notes": "G4"}]},
                {"name": "tune", "bpm": 90, "bars": 1, "tracks": [{"wave": "sine", "notes": "A4"}]}]})";
    SoundLibrary atOnce;
    std::vector<std::string> errors;
    loadSoundText(text, "m.json", atOnce, errors);
    ASSERT_EQ(errors.size(), 1u);  // the second "tune"

    Mixer mixer;  // outlives the world, whose sources stop their voices as it goes
    World world;
    auto* sys = world.system<AudioSystem>();
    errors.clear();
    loadSoundText(text, "m.json", sys->library(), errors, &sys->waitingMusic());
    ASSERT_EQ(errors.size(), 1u) << "a second definition is reported as before";
    EXPECT_NE(errors[0].find("\"tune\" is already defined"), std::string::npos) << errors[0];
    ASSERT_EQ(sys->waitingMusic().size(), 2u);
    for (const char* name : {"blip", "tune", "other"}) ASSERT_TRUE(sys->clip(name)) << name;
    EXPECT_EQ(sys->clip("blip")->samples, atOnce["blip"]->samples) << "effects are made at once";
    EXPECT_EQ(sys->clip("tune")->frames(), 0);

    sys->attachMixer(&mixer);
    Object& o = world.createObject("Music");
    auto& loop = o.addComponent<AudioSource>();
    loop.clip = "tune";
    loop.loop = true;
    loop.Play();
    auto& once = world.createObject("Once").addComponent<AudioSource>();
    once.clip = "other";
    once.Play();
    world.frames(2, 1.0 / 60);
    EXPECT_TRUE(loop.isPlaying()) << "a waiting loop counts as playing";
    EXPECT_FALSE(once.isPlaying()) << "a waiting clip played once is over";
    EXPECT_EQ(mixer.activeVoices(), 0);

    // A track a call: two loops of two tracks each.
    std::vector<bool> more;
    while (more.size() < 10 && (more.push_back(sys->makeWaitingMusic()), more.back())) {
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(sys->makeWaitingMusic());
    for (const char* name : {"tune", "other"}) EXPECT_EQ(sys->clip(name)->samples, atOnce[name]->samples) << name;
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(mixer.activeVoices(), 1) << "only the loop that was asked for starts";
    world.frames(1, 1.0 / 60);
    EXPECT_EQ(mixer.activeVoices(), 1);
}
