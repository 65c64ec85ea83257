// The player's preferences: music, sound effects, vibration, colour fringe, sensitivity,
// the button-sound wobble, the frame-rate target and the record reset.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/audio_source.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/toggle.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "run/ship_movement.h"
#include "run/tags.h"
#include "run/shake_behavior.h"
#include "ui/button_sound_pitch.h"
#include "ui/chromatic_aberation_toggle.h"
#include "ui/input_scaling_slider.h"
#include "ui/music_manager.h"
#include "ui/music_mute.h"
#include "ui/reset_button.h"
#include "ui/slider_value_update.h"
#include "ui/sound_effects_mute.h"
#include "ui/stored_settings.h"
#include "ui/sound_effects_mute.h"
#include "ui/target_frame_rate.h"
#include "ui/vibration_toggle.h"

using namespace vorsilt;

namespace {

// Tests the preference components through their controls: a toggle or slider is built with its
// component, its event is wired by name, and the store is read back. The usual path is that a
// component starts, brings its control into line with the stored value, and then stores what a
// change of the control reports. A test that stands for a relaunch makes a second World and copies
// the stored value across, since each World has its own store. The reset tests press a button that
// counts its presses and wipes the record on the third, and the last test repeats the main checks
// on the shipped menu.
constexpr double kFrame = 1.0 / 60;
// The two backgrounds lie far apart in brightness, averaging about 0.13 and 0.95, so the music
// tests do not depend on exactly where dark ends.
const engine::Color kDark{0.1f, 0.1f, 0.2f, 1};
const engine::Color kLight{0.94f, 0.94f, 0.97f, 1};

class SettingsTest : public ::testing::Test {
protected:
    // The world member already exists when this runs, but no component has been built in it yet,
    // so each test's components start from the reset state.
    void SetUp() override { engine::resetSharedState(); }

    engine::Store& store() { return world.store(); }

    // Built as a scene would be: settings first, then everything comes to life together.
    template <class T>
    T& build(const char* name, const std::function<void(engine::Object&, T&)>& configure = {}) {
        // Between beginBuild and endBuild the component can be configured before it starts, so it
        // never runs with half its fields set. The returned reference belongs to an object the
        // world owns.
        world.beginBuild();
        engine::Object& o = world.createObject(name);
        T& c = o.addComponent<T>();
        if (configure) configure(o, c);
        world.endBuild();
        return c;
    }

    // A content call that passes the control's new value on.
    static void wire(engine::Event& e, engine::Object& target, const char* component, const char* method) {
        // The target component and method are given as strings, so renaming either one in the code
        // means changing the strings used here too.
        engine::EventCall c;
        c.target = &target;
        c.component = component;
        c.method = method;
        c.dynamic = true;
        e.calls.push_back(c);
    }
    // A toggle (on, as in the scene unless told) with its preference beside it; the
    // toggle's change is wired to `handler` when one is named.
    template <class T>
    T& toggleWith(const char* name, bool startsOn = true, const char* handler = nullptr,
                  const std::function<void(T&)>& configure = {}) {
        world.beginBuild();
        engine::Object& o = world.createObject(name);
        auto& toggle = o.addComponent<engine::Toggle>();
        // Sets the field directly rather than calling setIsOn: this is the toggle's starting
        // state, not a change made by the player.
        toggle.isOn = startsOn;
        T& c = o.addComponent<T>();
        // The component's registered type name is used, so the call reaches the T added to this
        // same object. VibrationToggle is built without a handler throughout and still stores
        // changes, so it needs no wiring.
        if (handler) wire(toggle.onValueChanged, o, engine::typeInfo<T>().name.c_str(), handler);
        if (configure) configure(c);
        world.endBuild();
        return c;
    }
    static engine::Toggle& toggleOf(engine::Component& c) { return *c.getComponent<engine::Toggle>(); }

    // The sensitivity slider (range 5..40) with its label, wired as on the screen.
    struct Sensitivity {
        engine::Slider* slider;
        engine::Text* label;
    };
    // Takes the world as a parameter so that tests which make a fresh World for each case can use
    // it too. Both returned pointers go into objects owned by that world and are valid no longer
    // than it is.
    static Sensitivity sensitivity(engine::World& w, bool wired = true, float start = 5) {
        w.beginBuild();
        engine::Object& o = w.createObject("Sensitivity");
        auto& slider = o.addComponent<engine::Slider>();
        slider.minValue = 5;
        slider.maxValue = 40;
        slider.value = start;
        o.addComponent<InputScalingSlider>();
        engine::Object& l = w.createObject("Value");
        auto& label = l.addComponent<engine::Text>();
        auto& update = l.addComponent<SliderValueUpdate>();
        // With a slider named, the label follows that slider; without one it falls back on the
        // value passed to UpdateSliderValue.
        update.slider = &slider;
        // Leaving this call out cuts the path from slider to store but keeps the label working,
        // which lets a test tell the default written at start from a value stored by the slider's
        // event.
        if (wired) wire(slider.onValueChanged, o, "InputScalingSlider", "valueChanged");
        wire(slider.onValueChanged, l, "SliderValueUpdate", "UpdateSliderValue");
        w.endBuild();
        return {&slider, &label};
    }

    engine::World world;
};

// ---- first launch -----------------------------------------------------------------------

TEST_F(SettingsTest, FirstLaunchWritesEveryMissingPreference) {
    // The profile has to be in the effects system before the toggles are built, because the fringe
    // toggle takes its starting state from it.
    auto* fx = world.system<engine::EffectsSystem>();
    ASSERT_NE(fx, nullptr);
    engine::EffectsProfile fringe;
    fringe.name = "Fringe";
    fringe.chromaticAberration.enabled = true;
    fx->profiles().add(fringe);

    toggleWith<MusicMute>("Music", true, "ToggleAudioOnValueChange");
    toggleWith<SoundEffectsMute>("Sounds", true, "ToggleAudioOnValueChange");
    auto& vibration = toggleWith<VibrationToggle>("Vibration");
    // Starts off on purpose: it can only end up on by following the profile, whose fringe is
    // enabled.
    auto& colour = toggleWith<ChromaticAberationToggle>("Fringe", false, "ToggleChange",
                                                        [](ChromaticAberationToggle& c) { c.profile.name = "Fringe"; });
    Sensitivity s = sensitivity(world);

    EXPECT_EQ(store().getInt(keys::music), 1);
    EXPECT_EQ(store().getInt(keys::vibration), 1);
    EXPECT_TRUE(toggleOf(vibration).isOn);
    EXPECT_FALSE(store().hasKey(keys::ChromaticAberration)) << "only the player's choice is kept";
    EXPECT_TRUE(toggleOf(colour).isOn);
    // The default is written, then the slider moved to 20 stores 20 x 0.1 through its event.
    EXPECT_FLOAT_EQ(s.slider->value, 20);
    EXPECT_EQ(store().getFloat(keys::InputScaling), 2.0f);
    EXPECT_EQ(s.label->text, "2.0");
    // Neither the sound effects nor the fringe key is among the three. Those two components show a
    // state at start but write their key only when switched.
    EXPECT_EQ(store().size(), 3u) << "music, vibration, sensitivity: nothing was switched yet";
}

// The slider and the ship share one default: a first run steers at what Settings shows.
TEST_F(SettingsTest, AnUnwiredSliderLeavesTheShipsOwnDefault) {
    // With no event reaching InputScalingSlider, the 2.0 in the store can only be the default it
    // wrote itself, and the slider still moves from 5 to 20 to match.
    Sensitivity s = sensitivity(world, false);
    EXPECT_FLOAT_EQ(s.slider->value, 20);
    EXPECT_EQ(store().getFloat(keys::InputScaling), 2.0f);
    EXPECT_EQ(store().getFloat(keys::InputScaling), ShipMovement::inputScaling);
}

// ---- switches and odd record values ------------------------------------------------------

TEST_F(SettingsTest, SwitchesShowTheRecordAndNeverCrashOnOddValues) {
    // The Kept fields are what the store holds after one frame. They differ from the stored input
    // where starting the component also writes, as when vibration 7 becomes 0.
    struct Case {
        const char* name;
        std::function<void(engine::Store&)> record;
        bool musicOn;
        int musicVolume, musicKept;
        bool vibrationOn;
        int vibrationKept;
    };
    // In the wrong type case getInt reads the string "1" and the float 1.0 as 0, so both switches
    // show off although the values look like on.
    const Case cases[] = {
        {"on", [](engine::Store& s) { s.setInt(keys::music, 1); s.setInt(keys::vibration, 1); }, true, 1, 1, true, 1},
        {"off", [](engine::Store& s) { s.setInt(keys::music, 0); s.setInt(keys::vibration, 0); }, false, 0, 0, false, 0},
        // Music goes off only on a stored 0; vibration shows on only on a stored 1, and
        // switching its toggle off stores the 0 the gate already acted on.
        {"seven", [](engine::Store& s) { s.setInt(keys::music, 7); s.setInt(keys::vibration, 7); }, true, 7, 7, false, 0},
        {"minus one", [](engine::Store& s) { s.setInt(keys::music, -1); s.setInt(keys::vibration, -1); }, true, -1, -1,
         false, 0},
        {"wrong type", [](engine::Store& s) { s.setString(keys::music, "1"); s.setFloat(keys::vibration, 1.0f); },
         false, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        engine::World w;
        // The record is written before the components exist, so they start from it instead of
        // filling in their defaults.
        c.record(w.store());
        w.beginBuild();
        engine::Object& m = w.createObject("Music");
        auto& musicToggle = m.addComponent<engine::Toggle>();
        auto& mute = m.addComponent<MusicMute>();
        // Only the music toggle gets a content call; VibrationToggle follows the toggle beside it
        // by itself.
        wire(musicToggle.onValueChanged, m, "MusicMute", "ToggleAudioOnValueChange");
        engine::Object& v = w.createObject("Vibration");
        auto& vibrationToggle = v.addComponent<engine::Toggle>();
        v.addComponent<VibrationToggle>();
        w.endBuild();
        w.frame(kFrame);
        EXPECT_EQ(musicToggle.isOn, c.musicOn) << c.name;
        EXPECT_EQ(mute.musicVolume, c.musicVolume) << c.name;
        EXPECT_EQ(w.store().getInt(keys::music), c.musicKept) << c.name;
        EXPECT_EQ(vibrationToggle.isOn, c.vibrationOn) << c.name;
        EXPECT_EQ(w.store().getInt(keys::vibration), c.vibrationKept) << c.name;
    }
}

TEST_F(SettingsTest, MusicSwitchStoresTheChoice) {
    auto& mute = toggleWith<MusicMute>("Music", true, "ToggleAudioOnValueChange");
    engine::Toggle& t = toggleOf(mute);
    // The toggle starts on, so beginning with false makes every one of the three calls a real
    // change. The store and musicVolume are checked without running a frame, so the handler has to
    // act at once.
    for (bool on : {false, true, false}) {
        t.setIsOn(on);
        EXPECT_EQ(store().getInt(keys::music), on ? 1 : 0);
        EXPECT_EQ(mute.musicVolume, on ? 1 : 0);
    }
}

TEST_F(SettingsTest, VibrationSwitchedOnEarlyIsNotStored) {
    struct Case {
        double openedAfter;  // seconds since the scene loaded when the player flips it
        int storedAfterOffOn;
    };
    // The cases straddle a limit between 4.9 and 5.2 seconds after loading. Before it, switching
    // on shows on the toggle but leaves the stored 0; after it, the 1 is stored. Switching off is
    // stored in either case.
    const Case cases[] = {{0.5, 0}, {4.9, 0}, {5.2, 1}, {30, 1}};
    for (const Case& c : cases) {
        engine::resetSharedState();
        engine::World fresh;
        // Steps of 0.1 s turn 4.9 into 49 frames and 5.2 into 52. Rounding matters, since a
        // quotient a hair under 49 would lose a frame if it were cut off.
        fresh.frames(static_cast<int>(std::lround(c.openedAfter / 0.1)), 0.1);
        engine::Object& o = fresh.createObject("Vibration");
        auto& toggle = o.addComponent<engine::Toggle>();
        o.addComponent<VibrationToggle>();
        // The missing preference is written as on as soon as the component is added, even in the
        // early cases, so the limit applies to the player's switch and not to the default.
        EXPECT_EQ(fresh.store().getInt(keys::vibration), 1) << c.openedAfter;
        toggle.setIsOn(false);
        EXPECT_EQ(fresh.store().getInt(keys::vibration), 0) << c.openedAfter;
        toggle.setIsOn(true);
        EXPECT_TRUE(toggle.isOn);
        EXPECT_EQ(fresh.store().getInt(keys::vibration), c.storedAfterOffOn) << c.openedAfter;
    }
}

// The effects switch mutes the effects bus only (muting the whole mix silenced the music
// its own switch said was on), and a relaunch keeps it.
TEST_F(SettingsTest, SoundEffectsMuteTheEffectsOnlyAndHoldAfterARelaunch) {
    auto* audio = world.system<engine::AudioSystem>();
    ASSERT_NE(audio, nullptr);
    auto& fx = toggleWith<SoundEffectsMute>("Sounds", true, "ToggleAudioOnValueChange");
    engine::Toggle& t = toggleOf(fx);
    EXPECT_TRUE(t.isOn);
    t.setIsOn(false);
    // Three levels are checked because muting any wider one would also silence the effects: only
    // the effects bus may drop to 0, while the music bus and the overall volume stay at 1.
    EXPECT_EQ(audio->busVolume(engine::AudioBus::Effects), 0.0f);
    EXPECT_EQ(audio->busVolume(engine::AudioBus::Music), 1.0f);
    EXPECT_EQ(audio->globalVolume(), 1.0f);
    EXPECT_EQ(store().getInt(keys::soundeffects), 0);

    // The screen built again shows it off.
    auto& again = toggleWith<SoundEffectsMute>("Sounds again", true, "ToggleAudioOnValueChange");
    // Built with the toggle on, so it shows off only because the stored 0 was read at start.
    EXPECT_FALSE(toggleOf(again).isOn);

    // A relaunch: a new world on the same record, its first scene not the settings screen.
    engine::World relaunched;
    relaunched.store().setInt(keys::soundeffects, store().getInt(keys::soundeffects));
    // StoredSettings applies the record when it is added, without a toggle in the scene or a frame
    // having run. Without it the effects would stay audible until the settings screen was built.
    relaunched.createObject("Preferences").addComponent<StoredSettings>();
    auto* audio2 = relaunched.system<engine::AudioSystem>();
    EXPECT_EQ(audio2->busVolume(engine::AudioBus::Effects), 0.0f);
    EXPECT_EQ(audio2->busVolume(engine::AudioBus::Music), 1.0f);

    toggleOf(again).setIsOn(true);
    // Two toggles now exist in this world for one preference; the second one undoes the mute that
    // the first one set.
    EXPECT_EQ(audio->busVolume(engine::AudioBus::Effects), 1.0f);
    EXPECT_EQ(store().getInt(keys::soundeffects), 1);
}

TEST_F(SettingsTest, ColourFringeSwitchesTheProfileAndTheChoiceHoldsForEveryLookAndRelaunch) {
    auto* fx = world.system<engine::EffectsSystem>();
    for (const char* name : {"Plain", "Other"}) {
        engine::EffectsProfile p;
        p.name = name;
        fx->profiles().add(p);
    }
    auto& c = toggleWith<ChromaticAberationToggle>("Fringe", false, "ToggleChange",
                                                   [](ChromaticAberationToggle& t) { t.profile.name = "Plain"; });
    // The profile was added with its fringe left at the default, which is off, so the toggle shows
    // off and nothing is stored.
    EXPECT_FALSE(toggleOf(c).isOn);
    EXPECT_FALSE(store().hasKey(keys::ChromaticAberration));
    toggleOf(c).setIsOn(true);
    EXPECT_TRUE(fx->profiles().find("Plain")->chromaticAberration.enabled);
    EXPECT_TRUE(fx->profiles().find("Other")->chromaticAberration.enabled) << "one switch for every look";
    EXPECT_EQ(store().getInt(keys::ChromaticAberration), 1);
    toggleOf(c).setIsOn(false);
    EXPECT_FALSE(fx->profiles().find("Plain")->chromaticAberration.enabled);
    // Off is stored as an explicit 0, not by removing the key. A missing key means no choice was
    // made and leaves each look as designed, so the two must stay distinct.
    EXPECT_EQ(store().getInt(keys::ChromaticAberration), 0);

    // A relaunch: the world's profiles start as designed (one with the fringe on); the
    // stored choice wins as the first scene starts, and the switch shows it.
    engine::World relaunched;
    relaunched.store().setInt(keys::ChromaticAberration, store().getInt(keys::ChromaticAberration));
    auto* fx2 = relaunched.system<engine::EffectsSystem>();
    engine::EffectsProfile designed;
    designed.name = "Plain";
    designed.chromaticAberration.enabled = true;
    // Added before StoredSettings is created, because the stored choice is applied to the profiles
    // present at that moment.
    fx2->profiles().add(designed);
    relaunched.createObject("Preferences").addComponent<StoredSettings>();
    // The profile is designed with the fringe on and the stored value is 0, so an off state here
    // proves that the choice overrides the design.
    EXPECT_FALSE(fx2->profiles().find("Plain")->chromaticAberration.enabled);

    // With no profile named, it works on the one in force.
    world.createObject("Volume").addComponent<engine::PostProcessVolume>().profile = "Plain";
    // This toggle names no profile; the volume just created makes \"Plain\" the one in force. The
    // fringe was left off above, so switching on is a visible change.
    auto& inForce = toggleWith<ChromaticAberationToggle>("Fringe 2", false, "ToggleChange");
    toggleOf(inForce).setIsOn(true);
    EXPECT_TRUE(fx->profiles().find("Plain")->chromaticAberration.enabled);

    engine::LogCapture log;
    auto& unknown = toggleWith<ChromaticAberationToggle>("Fringe 3", false, "ToggleChange",
                                                         [](ChromaticAberationToggle& t) { t.profile.name = "Gone"; });
    toggleOf(unknown).setIsOn(true);
    toggleOf(unknown).setIsOn(false);
    // An unknown profile is logged once, although setIsOn is called twice, so a wrong name does
    // not fill the log.
    EXPECT_EQ(log.count("no effects profile 'Gone'"), 1);
}

// ---- sensitivity ------------------------------------------------------------------------

TEST_F(SettingsTest, SensitivitySliderShowsTheRecordTimesTenWithinItsEnds) {
    // slider is the expected position and stored is what the record holds afterwards. A record
    // outside the slider's range is pulled in and written back: 9 becomes 90 on the slider's
    // scale, stops at 40, and is stored as 4.0.
    struct Case {
        const char* name;
        std::function<void(engine::Store&)> record;
        float slider, stored;
        const char* label;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN needs its own case because every ordered comparison with it is false, so a plain range
    // clamp would let it through. It has to end at the low end, as does a value of the wrong type,
    // which reads as 0.
    const Case cases[] = {
        {"stored 1.5", [](engine::Store& s) { s.setFloat(keys::InputScaling, 1.5f); }, 15, 1.5f, "1.5"},
        {"stored 3.3", [](engine::Store& s) { s.setFloat(keys::InputScaling, 3.3f); }, 33, 3.3f, "3.3"},
        {"low end", [](engine::Store& s) { s.setFloat(keys::InputScaling, 0.5f); }, 5, 0.5f, "0.5"},
        {"top end", [](engine::Store& s) { s.setFloat(keys::InputScaling, 4.0f); }, 40, 4.0f, "4.0"},
        {"below the slider", [](engine::Store& s) { s.setFloat(keys::InputScaling, 0); }, 5, 0.5f, "0.5"},
        {"above the slider", [](engine::Store& s) { s.setFloat(keys::InputScaling, 9); }, 40, 4.0f, "4.0"},
        {"not a number", [nan](engine::Store& s) { s.setFloat(keys::InputScaling, nan); }, 5, 0.5f, "0.5"},
        {"wrong type", [](engine::Store& s) { s.setString(keys::InputScaling, "2"); }, 5, 0.5f, "0.5"},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        engine::World w;
        c.record(w.store());
        // Started anywhere but the stored value, so setting it fires.
        Sensitivity made = sensitivity(w, true, 20);
        EXPECT_FLOAT_EQ(made.slider->value, c.slider) << c.name;
        EXPECT_FLOAT_EQ(w.store().getFloat(keys::InputScaling), c.stored) << c.name;
        EXPECT_EQ(made.label->text, c.label) << c.name;
    }
}

TEST_F(SettingsTest, SliderLabelHasExactlyOneDecimal) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is a tenth of the value: 17.46 gives 1.746 and shows 1.7. For -0.1 the tenth is
    // -0.01, which plain one-decimal printing would show as -0.0, so the sign has to go. The 123
    // shows that format applies no upper limit.
    const Case cases[] = {{15, "1.5"}, {20, "2.0"}, {5, "0.5"}, {40, "4.0"}, {33.3f, "3.3"},
                          {17.46f, "1.7"}, {0, "0.0"}, {-0.1f, "0.0"}, {123, "12.3"}};
    for (const Case& c : cases) EXPECT_EQ(SliderValueUpdate::format(c.value), c.text) << c.value;
}

TEST_F(SettingsTest, SliderLabelWithoutTextOrSliderLeavesTheScreenAlone) {
    // The object has no Text component, so the label has nowhere to write.
    auto& noText = world.createObject("Label").addComponent<SliderValueUpdate>();
    noText.UpdateSliderValue(15);  // nothing to write into, nothing happens

    engine::Object& o = world.createObject("Label 2");
    auto& text = o.addComponent<engine::Text>();
    auto& noSlider = o.addComponent<SliderValueUpdate>();
    noSlider.UpdateSliderValue(15);
    EXPECT_EQ(text.text, "1.5") << "no slider named: the value passed in";

    engine::Object& s = world.createObject("Slider");
    auto& slider = s.addComponent<engine::Slider>();
    noSlider.slider = &slider;
    // The label still refers to this slider after it is destroyed; the frame that follows lets the
    // removal take effect before the label is updated.
    world.destroy(s);
    world.frame(kFrame);
    // A value of 30 would show as 3.0. The text stays at 1.5, so a slider that has gone is not
    // treated like one that was never named, where the passed value is used.
    noSlider.UpdateSliderValue(30);
    EXPECT_EQ(text.text, "1.5") << "the slider has gone";
}

// ---- music ------------------------------------------------------------------------------

TEST_F(SettingsTest, MusicManagerWritesTheMissingKeyAndLeavesAStoredOne) {
    build<MusicManager>("Music", [](engine::Object& o, MusicManager&) { o.addComponent<engine::AudioSource>(); });
    EXPECT_EQ(store().getInt(keys::music), 1);

    engine::resetSharedState();
    engine::World again;
    again.store().setInt(keys::music, 0);
    // This manager has no audio source at all, yet it must start and respect the stored 0.
    again.createObject("Music").addComponent<MusicManager>();
    EXPECT_EQ(again.store().getInt(keys::music), 0);
}

TEST_F(SettingsTest, MusicVolumeFollowsTheRecordAndPitchRisesOnlyOnDarkBackgrounds) {
    // The source begins at volume 0.5 and pitch 0.8, so an expected 1 or 1.25 shows that the
    // manager wrote it, and 0.8 shows that it left the pitch alone.
    struct Case {
        const char* name;
        std::function<void(engine::Store&)> record;
        engine::Color background;
        float volume, pitch;
    };
    // Only a stored 0 silences the music. The wiped record matters because a missing key must not
    // be taken for that 0. While silenced, the pitch is not touched even on a dark background.
    const Case cases[] = {
        {"on, light", [](engine::Store& s) { s.setInt(keys::music, 1); }, kLight, 1, 1},
        {"on, dark", [](engine::Store& s) { s.setInt(keys::music, 1); }, kDark, 1, 1.25f},
        {"off, dark", [](engine::Store& s) { s.setInt(keys::music, 0); }, kDark, 0, 0.8f},
        {"odd value 7 plays", [](engine::Store& s) { s.setInt(keys::music, 7); }, kDark, 1, 1.25f},
        {"odd value -1 plays", [](engine::Store& s) { s.setInt(keys::music, -1); }, kLight, 1, 1},
        {"wiped record plays", [](engine::Store& s) { s.deleteAll(); }, kLight, 1, 1},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        engine::World w;
        engine::Object& player = w.createObject("MenuManager");
        auto& music = player.addComponent<engine::AudioSource>();
        music.volume = 0.5f;
        music.pitch = 0.8f;  // a level the manager must override while the music is on
        w.beginBuild();
        auto& manager = w.createObject("Settings").addComponent<MusicManager>();
        // The source sits on another object, so it is handed to the manager before it starts.
        manager.thisMusic = &music;
        manager.comboPitch = 1.25f;
        w.endBuild();
        // Written after the build, unlike in the switch tests: the manager fills in a missing key
        // at start, so an earlier wipe would be undone before the frame under test.
        c.record(w.store());
        BackgroundManager::BGColor = c.background;
        w.frame(kFrame);
        EXPECT_FLOAT_EQ(music.volume, c.volume) << c.name;
        EXPECT_FLOAT_EQ(music.pitch, c.pitch) << c.name;
    }
}

TEST_F(SettingsTest, SilencedMusicKeepsPlayingAndIsHeardAgainOnTheNextFrame) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "tune";
    clip->samples.assign(48000, 0.25f);
    // The source refers to the clip by name, so it has to be in the library under that name before
    // the source starts playing.
    world.system<engine::AudioSystem>()->library()["tune"] = clip;
    store().setInt(keys::music, 0);
    auto& manager = build<MusicManager>("MenuManager", [](engine::Object& o, MusicManager&) {
        auto& s = o.addComponent<engine::AudioSource>();
        s.clip = "tune";
        // Looping keeps the clip from simply running out, so isPlaying below depends on how the
        // manager silences the music.
        s.loop = true;
        s.playOnStart = true;
    });
    // No test code set thisMusic here: the manager found the source on its own object.
    engine::AudioSource& music = *manager.thisMusic;
    BackgroundManager::BGColor = kLight;
    world.frames(3, kFrame);
    // Silence is a volume of 0, not a stop. The music therefore goes on unheard, and a stored 1
    // brings it back within one frame without starting the clip again.
    EXPECT_FLOAT_EQ(music.volume, 0);
    EXPECT_TRUE(music.isPlaying());
    store().setInt(keys::music, 1);
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(music.volume, 1);
    EXPECT_TRUE(music.isPlaying());
}

// ---- button sound -----------------------------------------------------------------------

TEST_F(SettingsTest, ButtonPitchClimbsInRandomStepsEveryIntervalAndFallsBackPastTheTop) {
    // The source is added during configuration, before the component starts, and the component
    // picks it up without being told.
    auto& wobble = build<ButtonSoundPitch>("ButtonSound", [](engine::Object& o, ButtonSoundPitch&) {
        o.addComponent<engine::AudioSource>();
    });
    engine::AudioSource& s = *wobble.source;
    constexpr double kQuarter = 0.25;  // 1.1 s is the fifth quarter-second frame
    std::vector<float> pitches{s.pitch};
    int framesSinceChange = 0, climbs = 0, falls = 0;
    // 400 frames of 0.25 s make 100 seconds. At five frames a step that is about 80 changes,
    // enough for several full climbs and falls whatever the random steps turn out to be.
    for (int f = 0; f < 400; ++f) {
        world.frame(kQuarter);
        ++framesSinceChange;
        const float before = pitches.back();
        if (s.pitch == before) continue;
        // The first change is left out of the spacing check, since the wait before it depends on
        // the timer's initial value and not on a completed interval.
        if (pitches.size() > 1) {
            // Four frames make 1.0 s, short of the 1.1 s interval, and the fifth makes 1.25 s. The
            // timer restarts at the full interval; carrying the extra 0.15 s over would make some
            // later steps take four frames.
            EXPECT_EQ(framesSinceChange, 5) << "step " << pitches.size();
        }
        framesSinceChange = 0;
        // The top is tested against the pitch before the step, so a climb may end above kTopPitch
        // by less than kMaxStep. The next step then falls back to kLowPitch.
        if (before < ButtonSoundPitch::kTopPitch) {
            EXPECT_GT(s.pitch, before);
            EXPECT_LT(s.pitch - before, ButtonSoundPitch::kMaxStep);
            ++climbs;
        } else {
            EXPECT_FLOAT_EQ(s.pitch, ButtonSoundPitch::kLowPitch);
            ++falls;
        }
        pitches.push_back(s.pitch);
    }
    EXPECT_FLOAT_EQ(pitches[0], 1.0f);
    EXPECT_GT(climbs, 10);
    EXPECT_GT(falls, 3);
    // Whatever frames have run since the last change must have been taken off a full interval,
    // wherever in the cycle the loop happened to end.
    EXPECT_FLOAT_EQ(wobble.timer, ButtonSoundPitch::kInterval - static_cast<float>(kQuarter) * framesSinceChange);
}

// ---- frame rate -------------------------------------------------------------------------

TEST_F(SettingsTest, TargetFrameRateIsTheDisplaysRefreshRate) {
    struct Case {
        int refresh, target;
    };
    // A rate of 0 or below gives a target of -1, while deviceRefreshRate keeps the raw number as
    // reported.
    const Case cases[] = {{60, 60}, {120, 120}, {90, 90}, {0, -1}, {-5, -1}};
    for (const Case& c : cases) {
        engine::World w;
        // Set before the component is added, because TargetFrameRate reads it on starting and no
        // frame is run here.
        w.screen().refreshRate = c.refresh;
        auto& t = w.createObject("FrameRate").addComponent<TargetFrameRate>();
        EXPECT_EQ(t.deviceRefreshRate, c.refresh);
        EXPECT_EQ(w.app().targetFrameRate, c.target) << c.refresh;
    }
}

// ---- reset ------------------------------------------------------------------------------

class ResetTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        store().setInt(keys::currency, 12);
        store().setInt(keys::vibration, 1);
        store().setInt(keys::music, 0);
        store().setFloat(keys::InputScaling, 1.7f);
        store().setString(keys::shipskin, "Beta");
        store().setInt("Beta", 1);
        world.beginBuild();
        screen = &world.createObject("Settings");
        engine::Object& b = world.createObject("Reset", screen);
        button = &b.addComponent<ResetButton>();
        label = &b.addComponent<engine::Text>();
        // Assigned before endBuild so that the button can put its opening text on the label as it
        // starts.
        button->label = label;
        world.endBuild();
    }
    std::vector<engine::StoreEntry> before() {
        auto e = store().entries();
        // Six is exactly what SetUp stored, so this also shows that starting the button wrote
        // nothing to the record.
        EXPECT_EQ(e.size(), 6u);
        return e;
    }
    // Comparing the keys is enough to show that nothing was wiped, but it would not notice a
    // changed value.
    static std::vector<std::string> keysOf(const std::vector<engine::StoreEntry>& entries) {
        std::vector<std::string> k;
        for (const auto& e : entries) k.push_back(e.key);
        return k;
    }
    engine::Object* screen = nullptr;
    ResetButton* button = nullptr;
    engine::Text* label = nullptr;
    engine::LogCapture quiet;  // each press logs its count
};

TEST_F(ResetTest, TheThirdPressLeavesExactlyTheFreshBalance) {
    // Made after the fixture has built the button, so it holds only the lines of this test's
    // presses and can be compared as a whole.
    engine::LogCapture log;
    const auto original = keysOf(before());
    auto& motor = engine::FakeServices::of(world.services()).vibration;
    EXPECT_EQ(label->text, "Reset progress");

    button->Reset();
    button->Reset();
    EXPECT_EQ(keysOf(store().entries()), original) << "two presses change nothing";
    EXPECT_EQ(label->text, "Tap once more to erase all");
    // The shake belongs to the wipe and must not begin during the two warning presses.
    EXPECT_EQ(ShakeBehavior::shakeDuration, 0);

    button->Reset();
    const auto after = store().entries();
    // The wipe leaves one entry, not an empty store: the balance is written again after everything
    // else has gone, as an integer of 30000.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].key, keys::currency);
    EXPECT_EQ(after[0].value.type, engine::StoreType::Int);
    EXPECT_EQ(after[0].value.i, 30000);
    EXPECT_EQ(ShakeBehavior::shakeDuration, ShakeBehavior::duration);
    // Vibration was stored as 1 before the wipe. No pulse is given, because by the time the button
    // would ask, the key is gone and the preference no longer reads as on.
    EXPECT_EQ(motor.count, 0) << "the vibration key went with the record";
    EXPECT_EQ(label->text, "Progress erased");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"1", "2", "3"}));

    // Every later press while the screen stays open wipes again.
    store().setInt(keys::currency, 5);
    store().setInt(keys::gamesStarted, 2);
    button->Reset();
    // The count goes on to 4 without starting again, so one press is enough here, and the two
    // values just stored are replaced by the fresh balance.
    EXPECT_EQ(store().size(), 1u);
    EXPECT_EQ(store().getInt(keys::currency), 30000);
    EXPECT_EQ(log.lines().back(), "4");
}

TEST_F(ResetTest, ReopeningTheScreenStartsTheCountAgain) {
    const auto original = keysOf(before());
    button->Reset();
    button->Reset();
    screen->setActive(false);
    // Hiding the parent clears the count at once, without a frame having to run.
    EXPECT_EQ(button->count, 0);
    screen->setActive(true);
    EXPECT_EQ(label->text, "Reset progress");
    button->Reset();
    button->Reset();
    // Four presses have been made in all, but only two since the screen was opened again, so the
    // record is still whole.
    EXPECT_EQ(keysOf(store().entries()), original);
    button->Reset();
    EXPECT_EQ(store().size(), 1u);
}

TEST_F(ResetTest, WorksWithoutALabelOrWithShortTexts) {
    // The button still holds a pointer to this label, so the presses after the frame must cope
    // with a label that has gone.
    world.destroy(*label);
    world.frame(kFrame);
    // One text for three presses: the wipe depends on the count and must work even when the texts
    // run out.
    button->pressTexts = {"Only one"};
    for (int i = 0; i < 3; ++i) button->Reset();
    EXPECT_EQ(store().size(), 1u);

    engine::Object& o = world.createObject("Other");
    auto& bare = o.addComponent<ResetButton>();
    auto& text = o.addComponent<engine::Text>();
    bare.label = &text;
    // The first text is for the idle button, so press one shows the second, \"B\". Press two has
    // no text of its own and stays on the last one.
    bare.pressTexts = {"A", "B"};
    bare.Reset();
    EXPECT_EQ(text.text, "B");
    bare.Reset();
    EXPECT_EQ(text.text, "B");
    bare.pressTexts.clear();
    bare.Reset();  // nothing to show: the label keeps its text
    EXPECT_EQ(text.text, "B");
}

// ---- the shipped screen ------------------------------------------------------------------

TEST(SettingsContent, TheMenuScreenWritesItsDefaultsAndWipesOnTheThirdPress) {
    // A plain TEST has no fixture to do this, so the shared state is reset here before the world
    // is created.
    engine::resetSharedState();
    engine::World world;
    engine::Content content;
    openBareSceneWithContent(world, content);
    world.loadScene(names::sc_Menu);
    world.frame(kFrame);
    engine::Object* screen = nullptr;
    // Looks through all the scene's objects by path, since the settings screen is inactive at this
    // point.
    for (const auto& o : world.scene().objects())
        if (o->path() == "Canvas/Settings") screen = o.get();
    ASSERT_NE(screen, nullptr);
    // The screen starts closed, so anything in the store now came from the menu scene itself and
    // not from the settings controls.
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_EQ(world.store().getInt(keys::music), 1) << "the music player writes it";
    EXPECT_FALSE(world.store().hasKey(keys::vibration)) << "only the screen writes it";

    screen->setActive(true);
    world.frame(kFrame);
    // Opening the screen starts its controls, and only then do the vibration and sensitivity
    // defaults appear in the store.
    EXPECT_EQ(world.store().getInt(keys::vibration), 1);
    EXPECT_EQ(world.store().getFloat(keys::InputScaling), 2.0f);
    EXPECT_EQ(screen->findChild("SensitivityValue")->getComponent<engine::Text>()->text, "2.0");
    for (const char* name : {"Music", "SoundEffects", "Vibration"})
        EXPECT_TRUE(screen->findChild(name)->getComponent<engine::Toggle>()->isOn) << name;

    engine::LogCapture quiet;
    // Pressing the real button goes through the event wired in the content, so this also fails if
    // that wiring is lost, which calling Reset directly would not show.
    auto* reset = screen->findChild("Reset")->getComponent<engine::Button>();
    reset->press();
    reset->press();
    screen->setActive(false);  // closing forgets the presses
    screen->setActive(true);
    reset->press();
    reset->press();
    // This is the fourth press but only the second since reopening; the other preferences are
    // still stored.
    EXPECT_GT(world.store().size(), 1u);
    reset->press();
    const auto left = world.store().entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].key, keys::currency);
    EXPECT_EQ(left[0].value.i, 30000);
    EXPECT_EQ(screen->findChild("Reset/Label")->getComponent<engine::Text>()->text, "Progress erased");
}

}  // namespace
