/*
 * Keeps the play state of sound sources by the world's real-time clock and passes it to a mixer
 * when one is attached. Play() looks its clip up in the AudioSystem, works out the end time,
 * starts a voice if there is a mixer and joins playing_. update() then drops ended sources,
 * forwards changed settings and sets each bus's cutoff from the enabled filters.
 * makeWaitingMusic() builds queued music in steps between frames and restarts the sources that
 * play it.
 */
#include "platform/audio_source.h"

#include <algorithm>
#include <limits>

#include "platform/log.h"
#include "platform/reflect.h"

namespace engine {

VORSILT_WORLD_MODULE(30, AudioSystem);

namespace {
// May be null; callers check before use.
AudioSystem* audioOf(const Component& c) { return c.object().world().system<AudioSystem>(); }
AudioBus busOf(const AudioSource& s) { return s.music ? AudioBus::Music : AudioBus::Effects; }
}  // namespace

void AudioSource::reflect(Reflect<AudioSource>& r) {
    r.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnStart", &AudioSource::playOnStart)
        .field("music", &AudioSource::music)
        .field("mute", &AudioSource::mute)
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop);
}
VORSILT_REGISTER(AudioSource);

void LowPassFilter::reflect(Reflect<LowPassFilter>& r) { r.field("cutoffFrequency", &LowPassFilter::cutoffFrequency); }
VORSILT_REGISTER(LowPassFilter);

void LowPassFilter::onEnable() {
    // The list holds plain pointers that update() follows unchecked, so onDisable() has to take
    // this one out again.
    if (AudioSystem* sys = audioOf(*this)) sys->filters_.push_back(this);
}

void LowPassFilter::onDisable() {
    if (AudioSystem* sys = audioOf(*this))
        sys->filters_.erase(std::remove(sys->filters_.begin(), sys->filters_.end(), this), sys->filters_.end());
}

void AudioSource::onStart() {
    if (playOnStart) Play();
}

void AudioSource::onDisable() { Stop(); }
// Stopping twice does no harm, as the first call leaves endsAt_ at -1.
void AudioSource::onDestroy() { Stop(); }

void AudioSource::Play() {
    AudioSystem* sys = audioOf(*this);
    if (!sys) return;
    // Ends the former voice before its id is overwritten. Coming before the lookup, it also means
    // that a Play() with an unknown clip leaves the source stopped.
    Stop();
    ClipPtr c = sys->clip(clip);
    if (!c) return;
    const double now = world().time().realtimeSinceStartup;
    // The floor keeps the division below away from zero. A 2 second clip at pitch 0.5 ends 4
    // seconds from now.
    const float p = std::max(pitch, 1.0f / 64);
    endsAt_ = loop ? std::numeric_limits<double>::infinity() : now + c->length() / p;
    // If the mixer refuses, voice_ is an empty id, which later mixer calls ignore, while the
    // timing goes on as usual.
    if (sys->mixer_) voice_ = sys->mixer_->play(c, mute ? 0.0f : volume, pitch, loop, busOf(*this));
    sentVolume_ = volume;
    sentPitch_ = pitch;
    // A restart before the next update() can list the same source twice, so readers of playing_
    // must cope with repeats.
    sys->playing_.push_back(Handle<AudioSource>(this));
}

void AudioSource::Stop() {
    AudioSystem* sys = audioOf(*this);
    if (sys && sys->mixer_ && endsAt_ >= 0) sys->mixer_->stop(voice_);
    endsAt_ = -1;
}

bool AudioSource::isPlaying() const { return endsAt_ >= 0 && world().time().realtimeSinceStartup < endsAt_; }

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    AudioSystem* sys = audioOf(*this);
    if (!sys) return;
    ClipPtr c = sys->clip(clipName);
    if (!c) return;
    // Counted even when muted or without a mixer, but not for an unknown clip. endsAt_ is
    // untouched, so isPlaying() ignores one-shots and Stop() does not cut them off.
    ++sys->oneShots_;
    if (sys->mixer_ && !mute) sys->mixer_->playOneShot(c, volume * volumeScale, pitch, busOf(*this));
}

AudioSystem::AudioSystem(World& world) : world_(world) { playing_.reserve(64); }

ClipPtr AudioSystem::clip(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = library_.find(name);
    return it == library_.end() ? nullptr : it->second;
}

bool AudioSystem::makeWaitingMusic() {
    // The track under way stays in making_ between calls, and a new one is taken from the front of
    // the queue only when it is empty.
    if (!making_) {
        if (waitingMusic_.empty()) return false;
        making_ = std::make_unique<MusicMaker>(std::move(waitingMusic_.front()));
        waitingMusic_.erase(waitingMusic_.begin());
    }
    // More steps remain for this track, so the caller should call again.
    if (making_->step()) return true;
    // Copied because making_ is destroyed before the name is used.
    const std::string name = making_->name();
    ClipPtr made = making_->finish();
    making_.reset();
    // Must come before the Play() calls below, which look the clip up here.
    library_[name] = made;
    // A loop that was asked for meanwhile starts now; one that was not looping is over.
    std::vector<AudioSource*> waiting;
    for (const Handle<AudioSource>& h : playing_)
        if (AudioSource* s = h.get(); s && s->clip == name && s->isPlaying() &&
                                      std::find(waiting.begin(), waiting.end(), s) == waiting.end())
            waiting.push_back(s);
    // Play() appends to playing_, which could invalidate the loop above, so the sources are
    // gathered first.
    for (AudioSource* s : waiting) s->Play();
    return making_ || !waitingMusic_.empty();
}

void AudioSystem::setGlobalVolume(float v) {
    // Kept without a mixer too, so that attachMixer() can hand it over later.
    globalVolume_ = v;
    if (mixer_) mixer_->setGlobalVolume(v);
}

void AudioSystem::setBusVolume(AudioBus bus, float v) {
    const int b = static_cast<int>(bus);
    if (b >= kAudioBusCount) return;
    busVolume_[b] = v;
    if (mixer_) mixer_->setBusVolume(bus, v);
}

void AudioSystem::attachMixer(Mixer* m) {
    // Not owned: the mixer has to outlive its use here or be detached with null.
    mixer_ = m;
    if (!m) return;
    m->setGlobalVolume(globalVolume_);
    for (int b = 0; b < kAudioBusCount; ++b) m->setBusVolume(static_cast<AudioBus>(b), busVolume_[b]);
}

void AudioSystem::update(World& world) {
    const double now = world.time().realtimeSinceStartup;
    // Sources that are sounding follow their settings; finished ones drop out.
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                  [&](const Handle<AudioSource>& h) {
                                      AudioSource* s = h.get();
                                      // Infinity is never reached, so a looping source leaves only
                                      // when stopped or destroyed.
                                      if (!s || s->endsAt_ < 0 || now >= s->endsAt_) return true;
                                      // Comparing with the last values sent spares the mixer's
                                      // lock when nothing changed.
                                      if (mixer_ && (s->volume != s->sentVolume_ || s->pitch != s->sentPitch_)) {
                                          mixer_->setVolume(s->voice_, s->mute ? 0.0f : s->volume);
                                          mixer_->setPitch(s->voice_, s->pitch);
                                      }
                                      s->sentVolume_ = s->volume;
                                      s->sentPitch_ = s->pitch;
                                      return false;
                                  }),
                   playing_.end());
    if (!mixer_) return;
    // Filters act on the bus of the source beside them.
    float cut[2] = {Mixer::kLowPassOff, Mixer::kLowPassOff};
    for (LowPassFilter* f : filters_) {
        // A filter with no source beside it acts on the effects bus.
        auto* s = f->getComponent<AudioSource>();
        int bus = (s && s->music) ? 0 : 1;
        // The lowest cutoff wins: filters at 5000 and 800 on one bus give 800.
        cut[bus] = std::min(cut[bus], f->cutoffFrequency);
    }
    // Sent on every update, so the bus opens up again once its last filter is disabled.
    mixer_->setLowPassCutoff(AudioBus::Music, cut[0]);
    mixer_->setLowPassCutoff(AudioBus::Effects, cut[1]);
}

}  // namespace engine
