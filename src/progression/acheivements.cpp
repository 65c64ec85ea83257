/*
 * Keeps the mission slots filled from a ladder of child missions, pays out the ones completed, and
 * announces changes through a queue of texts. Creation builds the ladder, fills slots whose
 * mission cannot be found, and then checks progress. Slot names, baselines and the level live in
 * the store, and names are resolved against the ladder, so the ladder must be built before any
 * slot is read. Completing and drawing missions only queue texts; the frame update takes them out
 * one by one as its timer allows.
 */
#include "progression/acheivements.h"

#include <algorithm>
#include <cstdint>

#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/widgets/rect_transform.h"
#include "run/keys.h"

namespace vorsilt {

namespace {

constexpr const char* kCompletedHeader = "Mission Completed!";
constexpr const char* kNewHeader = "New Mission";
// The timer rests just below this while nothing is queued.
constexpr float kTimerFloor = -2.0f;
// The tip text comes back once the timer has run this far past the last text.
constexpr float kTipReturn = -1.0f;
// A draw that keeps hitting the slots' own missions gives up after this many tries and
// takes the first free rung instead (a ladder too short for three different missions).
constexpr int kMaxDraws = 1000;


// The caller owns the flag. SpawnText uses one flag for both of its template problems, so only the
// first of them is logged.
void warnOnce(bool& warned, const std::string& line) {
    if (warned) return;
    warned = true;
    engine::logLine(line);
}

}  // namespace

// The queue is shared rather than owned by one list object, so entries would otherwise carry over.
void Acheivements::resetStatics() { textQueue.clear(); }

void Acheivements::onCreate() {
    ladder_.clear();
    for (engine::Object* child : object().children()) {
        if (Acheivement* a = child->getComponent<Acheivement>()) {
            // Children are created after their parent: build the text now.
            a->setDescription();
            ladder_.emplace_back(a);
        } else {
            engine::logLine("missions: " + child->path() + " has no Acheivement and is left off the ladder");
        }
    }
    maxIndexOfAcheivements = static_cast<int>(ladder_.size());
    if (maxIndexOfAcheivements < kFirstWindow)
        engine::logLine("missions: the ladder has " + std::to_string(maxIndexOfAcheivements) +
                        " missions; it needs at least " + std::to_string(kFirstWindow));
    // Needs the finished ladder and descriptions: slots are looked up by name, and queue() copies
    // the description text.
    GetAcheivements();
    if (tipsNTricks) spawnPosition = screenPositionInWorld(*tipsNTricks);
}

// A slot whose stored name is still on the ladder keeps its mission and baseline. Empty or unknown
// names get a new draw before the check.
void Acheivements::GetAcheivements() {
    engine::Store& store = this->store();
    for (int n = 0; n < kSlots; ++n)
        if (!mission(store.getString(keys::missionSlot(n)))) addAchievement(n);
    Check();
}

void Acheivements::Check() {
    engine::Store& store = this->store();
    for (int n = 0; n < kSlots; ++n) {
        const std::string name = store.getString(keys::missionSlot(n));
        Acheivement* a = mission(name);
        if (!a) continue;  // repaired when the list next starts
        const int p = rungOf(name);
        const int current = store.getInt(a->stat);
        const int baseline = store.getInt(keys::missionStartValue(n));
        // Progress is the counter's growth since the baseline, not its total. Widening to 64 bits
        // keeps the subtraction from overflowing.
        if (int64_t{current} - baseline >= a->goalValue) {
            // Queued before addAchievement queues the replacement, so the completed text comes up
            // first.
            queue(*a, true);
            // Paid in the same frame's write as the new mission that replaces it: a player
            // who leaves before the text comes up keeps the reward.
            store.addInt(keys::currency, a->reward);
            // The level only rises, and never past the ladder.
            const int level = store.getInt(keys::missionlevel);
            // With an indexIncrement of 3, finishing rung 4 at level 5 raises the level to 7, or
            // to 6 on a ladder of six. The second test below stops the cap from lowering a stored
            // level that is already past the ladder.
            const int raised = std::min(p + indexIncrement, maxIndexOfAcheivements);
            if (level < p + indexIncrement && raised > level) store.setInt(keys::missionlevel, raised);
            // The slot still names the finished mission during the draw, so inSlots keeps it from
            // being picked straight away.
            addAchievement(n);
            store.addInt(keys::acheivementscompleted, 1);
            store.markDurable();
        } else if (!a->lifetime) {
            // An unmet one-run mission starts over at each check. With goal 50, baseline 100 and
            // counter 130, the baseline becomes 130 and the next check needs 180; a lifetime
            // mission would still need 150.
            store.setInt(keys::missionStartValue(n), current);
        }
    }
}

void Acheivements::addAchievement(int achNumber) {
    Acheivement* a = GetAchievement();
    if (!a) return;
    engine::Store& store = this->store();
    store.setString(keys::missionSlot(achNumber), a->name());
    // The baseline is the counter's present value, so growth from before the mission was given
    // does not count.
    store.setInt(keys::missionStartValue(achNumber), store.getInt(a->stat));
    queue(*a, false);
}

// Returns nullptr only for an empty ladder, which also spares draw() from indexing into nothing.
Acheivement* Acheivements::GetAchievement() {
    if (ladder_.empty()) return nullptr;
    for (int tries = 0; tries < kMaxDraws; ++tries) {
        Acheivement* candidate = draw();
        if (!inSlots(candidate->name())) return candidate;
    }
    // This walk ignores the level and starts at the bottom rung, so it finds a free mission even
    // outside the window that draw() uses.
    for (const auto& a : ladder_)
        if (!inSlots(a->name())) return a.get();
    engine::logLine("missions: too few missions for three different slots; one repeats");
    return draw();
}

// Picks a rung from a window below the level; the upper bound is exclusive. The ladder must not be
// empty.
Acheivement* Acheivements::draw() {
    const int count = static_cast<int>(ladder_.size());
    // A level past the ladder (a shorter ladder, a damaged record) draws from its top.
    const int level = std::min(store().getInt(keys::missionlevel), count);
    int lower = 0, upper = kFirstWindow;
    if (level < kFirstWindow) {
        upper = kFirstWindow;
    } else if (level < 16) {
        upper = level;
    } else {
        // The window reaches back a random distance of at least 10 rungs. At level 20, w = 12
        // gives rungs 8 to 19.
        const int w = random().range(10, level);
        lower = level - w;
        upper = level;
    }
    // A ladder shorter than the first window would otherwise be indexed past its end.
    upper = std::min(upper, count);
    return ladder_[static_cast<size_t>(random().range(lower, upper))].get();
}

bool Acheivements::inSlots(const std::string& name) const {
    for (int n = 0; n < kSlots; ++n)
        if (store().getString(keys::missionSlot(n)) == name) return true;
    return false;
}

void Acheivements::queue(Acheivement& a, bool finished) {
    textQueue.push_back({engine::Handle<Acheivement>(&a), finished, a.name(), a.description});
}

Acheivement* Acheivements::mission(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (const auto& a : ladder_)
        if (a && a->name() == name) return a.get();
    return nullptr;
}

// Searches in the same order as mission(), so with duplicate names both settle on the same first
// match.
int Acheivements::rungOf(const std::string& name) const {
    for (size_t i = 0; i < ladder_.size(); ++i)
        if (ladder_[i] && ladder_[i]->name() == name) return static_cast<int>(i);
    return -1;
}

void Acheivements::onFrame() {
    if (queueTimer >= kTimerFloor) queueTimer -= time().deltaTime;
    // A text waits until the timer drops below 0, and SpawnText then pushes it up again, which
    // spaces the texts out.
    if (!textQueue.empty() && queueTimer < 0) {
        SpawnText(textQueue.front());
        if (tipsNTricks) tipsNTricks->setActive(false);
    } else if (textQueue.empty() && queueTimer < kTipReturn && tipsNTricks) {
        tipsNTricks->setActive(true);
    }
}

// Takes its argument by value because the caller passes the queue's front, which the first line
// removes; a reference would dangle.
void Acheivements::SpawnText(missionInfo info) {
    textQueue.pop_front();
    const char* header = kNewHeader;
    if (info.goalFinished) {
        CompletedMissionUI();
        header = kCompletedHeader;
    } else {
        play(newMission);
    }
    // Added rather than set, so overshoot carries over: from -0.01 with an animationLength of 2,
    // the timer becomes 1.99.
    queueTimer += animationLength;
    // Without an active end screen the text is not shown, yet its sound has played, its time is
    // counted and it has left the queue.
    if (!EndScreen || !EndScreen->activeInHierarchy()) return;
    if (!acheivementText) {
        warnOnce(warnedNoText_, "missions: no mission text template is set; the texts are not shown");
        return;
    }
    engine::Object& shown = world().instantiate(*acheivementText, engine::Vec3{spawnPosition.x, spawnPosition.y, 0},
                                                engine::Quat::identity());
    if (engine::Text* text = shown.getComponentInChildren<engine::Text>(true)) {
        text->setText(std::string(header) + "\n" + info.description);
    } else {
        warnOnce(warnedNoText_, "missions: the mission text template has no Text");
    }
}

void Acheivements::CompletedMissionUI() { play(completedMission); }

void Acheivements::play(const std::string& clip) {
    // A missing player only silences the texts: the payment after it must still happen.
    if (engine::AudioSource* source = getComponent<engine::AudioSource>()) {
        if (!clip.empty()) source->PlayOneShot(clip);
    } else {
        warnOnce(warnedSilent_, "missions: " + object().path() + " has no AudioSource; mission sounds are silent");
    }
}

engine::Vec3 Acheivements::screenPositionInWorld(const engine::Object& o) const {
    // A widget's place is its rectangle on the screen; the text goes where that shows.
    auto* rect = o.getComponent<engine::RectTransform>();
    engine::Camera* cam = engine::Camera::main(world());
    // Without a rectangle, a canvas or a main camera, the object's own position has to serve.
    if (!rect || !rect->canvas() || !cam) return o.position();
    const engine::Rect r = rect->screenRect();
    engine::Vec3 p = cam->screenToWorldPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0});
    p.z = 0;
    return p;
}

// The ladder is no setting here: it comes from the child objects, in their order.
void Acheivements::reflect(engine::Reflect<Acheivements>& r) {
    r.field("acheivementText", &Acheivements::acheivementText)
        .field("animationLength", &Acheivements::animationLength)
        .field("newMission", &Acheivements::newMission)
        .field("completedMission", &Acheivements::completedMission)
        .field("tipsNTricks", &Acheivements::tipsNTricks)
        .field("indexIncrement", &Acheivements::indexIncrement)
        .field("EndScreen", &Acheivements::EndScreen)
        .method("GetAcheivements", &Acheivements::GetAcheivements)
        .method("Check", &Acheivements::Check);
}

VORSILT_REGISTER(Acheivements);
VORSILT_SHARED_RESET(&Acheivements::resetStatics);

}  // namespace vorsilt
