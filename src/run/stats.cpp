/*
 * Keeps a run's figures, judges them against the stored record while the run lasts, and writes
 * them to the store at its end. onStart zeroes the shared counters and reads the record; each
 * physics step then advances the clock and checks for milestones, which queue texts that onFrame
 * shows one at a time. GameOver and RecordStats both end in recordRun, which freezes the score.
 * The counters are static and are cleared at the next start, not at the end of a run, so
 * FingerDriver::describeRun can still read them from the menu.
 */
#include "run/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "platform/time.h"
#include "powerups/shield.h"
#include "run/combo_manager.h"
#include "run/keys.h"
#include "run/time_manager.h"

namespace vorsilt {

namespace {

// Names the game service maps to its own identifiers.
constexpr const char* kLeaderboard = "High Scores";
constexpr const char* kScoreAchievement = "Score over 1000 Points";
constexpr int kAchievementScore = 1000;

constexpr engine::Color kMagenta{1, 0, 1, 1};

// The outline takes 8-bit channels; round as the colour would be stored.
float to8bit(float c) { return std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f; }
engine::Color to8bit(engine::Color c) { return {to8bit(c.r), to8bit(c.g), to8bit(c.b), to8bit(c.a)}; }

// Saturates instead of wrapping: a score of 2147483000 plus 1000 stops at 2147483647.
int clamped(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void Stats::resetStatics() {
    score = enemiesDestroyed = bulletsFired = powerUpsCollected = timeLived = 0;
    diamondsCollected = voidRushesComplete = 0;
    gamesFinished = highScore = highTime = prevScore = 0;
    textQueue.clear();
    gameOverCalls = 0;
    recorded = false;
}

// The sum is made in 64 bits before clamping. Points that arrive after the run is recorded are
// dropped, so the score shown still matches the stored one.
void Stats::addScore(int64_t points) {
    if (!recorded) score = clamped(int64_t{score} + points);
}

void Stats::queueTextExternal(const std::string& text, engine::Color color) { textQueue.push_back({text, color}); }

// Static, so it has to look up the current world; without one the call is counted but nothing is
// stored.
void Stats::GameOver() {
    ++gameOverCalls;
    if (engine::World* world = engine::World::current()) recordRun(*world);
}

void Stats::RecordStats() {
    ++gameOverCalls;
    recordRun(world());
}

void Stats::recordRun(engine::World& world) {
    recorded = true;
    engine::Store& store = world.store();
    // Read before the write below, so highScore keeps the record this run had to beat.
    highScore = store.getInt(keys::highscore);
    if (score > highScore) store.setInt(keys::highscore, score);
    if (timeLived > highTime) store.setInt(keys::hightime, timeLived);
    store.addInt(keys::enemiesdestroyed, enemiesDestroyed);
    store.addInt(keys::powerupscollected, powerUpsCollected);
    store.addInt(keys::timetraveled, timeLived);
    store.addInt(keys::diamondscollected, diamondsCollected);
    store.addInt(keys::timesplayed, 1);
    store.setInt(keys::prevscore, score);
    store.setInt(keys::prevtime, timeLived);
    store.addInt(keys::totalscores, score);
    // Just raised, so only a damaged record (a stored -1) can make it 0 here.
    const int played = store.getInt(keys::timesplayed);
    if (played != 0) {
        // The totals and the count already include this run. Division drops the fraction: 1000
        // points over 3 runs give 333.
        store.setInt(keys::averagescore, clamped(int64_t{store.getInt(keys::totalscores)} / played));
        store.setInt(keys::averagetimetraveled, clamped(int64_t{store.getInt(keys::timetraveled)} / played));
    } else {
        engine::logLine("record: timesplayed reads 0 after a finished run; the averages are left as they were");
    }
    store.addInt(keys::bulletsfired, bulletsFired);

    engine::GameService& service = world.services().gameService();
    if (service.isInitialized()) {
        service.submitScore(kLeaderboard, static_cast<int64_t>(score), nullptr);
        // Strictly above: exactly 1000 points does not unlock it.
        if (score > kAchievementScore) service.unlockAchievement(kScoreAchievement);
    }
    store.addInt(keys::gamesfinished, 1);
    store.markDurable();  // a finished run survives a power cut
}

void Stats::onStart() {
    Shield::numShields = 0;
    ComboManager::rushesEnabledGame = 0;
    cam = engine::Camera::main(world());
    engine::Store& store = this->store();
    store.addInt(keys::gamesStarted, 1);
    score = diamondsCollected = enemiesDestroyed = bulletsFired = powerUpsCollected = timeLived = 0;
    voidRushesComplete = 0;
    recorded = false;
    newHighScore = prevScoreAcheived = averageScoreAcheived = false;
    // These stay as they were before this run, so milestones compare against earlier runs only.
    gamesFinished = store.getInt(keys::gamesfinished);
    highScore = store.getInt(keys::highscore);
    highTime = store.getInt(keys::hightime);
    avgScore = store.getInt(keys::averagescore);
    prevScore = store.getInt(keys::prevscore);
}

int Stats::Clock() {
    // The shared scale enters squared on top of the steps, which already follow it.
    const float scale = TimeManager::timeScale;
    // At a scale of 0.5 each step adds a quarter of its length.
    timer += engine::Time::kPhysicsStep * scale * scale;
    // Whole seconds, cut off rather than rounded: 12.9 counts as 12.
    timeLived = static_cast<int>(timer);
    return timeLived;
}

void Stats::onPhysicsStep() {
    Clock();
    checkMilestones();
}

// Each text is queued at most once a run, guarded by its flag. With gamesFinished read at the
// start, the high score text can first appear in the third run, the previous score in the fourth
// and the average in the fifth.
void Stats::checkMilestones() {
    if (score > highScore && gamesFinished >= 2 && !newHighScore) {
        newHighScore = true;
        queueTextExternal("High Score\n" + std::to_string(highScore), kMagenta);
    }
    // When the previous run set the high score, both texts would announce the same number, so this
    // one is skipped.
    if (score > prevScore && gamesFinished >= 3 && !prevScoreAcheived && prevScore != highScore && prevScore >= 1) {
        prevScoreAcheived = true;
        queueTextExternal("Previous Score\n" + std::to_string(prevScore), kMagenta - engine::Color{0, 0, 0, 0.5f});
    }
    if (score > avgScore && gamesFinished >= 4 && !averageScoreAcheived && avgScore != prevScore) {
        averageScoreAcheived = true;
        queueTextExternal("Average Score\n" + std::to_string(avgScore), kMagenta - engine::Color{0, 0, 0, 0.75f});
    }
}

void Stats::onFrame() {
    // Stops at the first value below zero, so after a quiet spell the next text appears at once.
    if (queueTimer >= 0) queueTimer -= time().deltaTime;
    if (!textQueue.empty() && queueTimer < 0) showNextText();
}

void Stats::showNextText() {
    const ScoreTextInfo& next = textQueue.front();
    // Added rather than assigned, so the overshoot carries over: -0.01 becomes 0.99 and the texts
    // keep a one-second pace.
    queueTimer += 1.0f;
    engine::Object& shown = world().instantiate(*acheivementText, engine::Vec3{0.5f, cam->orthographicSize + 1, 0},
                                                engine::Quat::identity());
    engine::Handle<engine::Text> text = shown.getComponentInChildren<engine::Text>();
    text->setText(next.text);
    text->outlineColor = to8bit(next.color);
    // Last, because next refers to the queue's front element and would dangle after the pop.
    textQueue.pop_front();
}

void Stats::reflect(engine::Reflect<Stats>& r) {
    r.field("acheivementText", &Stats::acheivementText).method("RecordStats", &Stats::RecordStats);
}

VORSILT_REGISTER(Stats);
VORSILT_SHARED_RESET(&Stats::resetStatics);

}  // namespace vorsilt
