/*
 * Draws a board of scores under its own object, either this device's entries from the store or a
 * list fetched from the online service, with a button that plays a row's replay. Every change of
 * tab or data goes through build(), which tears down the children and lays them out again. Device
 * rows are drawn at once; online rows arrive later in a callback, which checks a request counter
 * before touching the screen. While the device tab is open, each frame compares the stored texts
 * with those last drawn and rebuilds when they differ.
 */
#include "run/scores_board.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/online.h"
#include "platform/services/overlay.h"
#include "platform/services/submissions.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "run/board_record.h"
#include "run/daily_challenge.h"
#include "run/replay_files.h"

namespace vorsilt {

namespace {
constexpr float kRowHeight = 56;
constexpr float kTop = 230;
// Online, the tabs take the top and the rows are a little tighter.
constexpr float kOnlineRowHeight = 50;
// Leaves room for the tabs. Measured from centres, a 44 high tab at 255 reaches down to 233 and a
// 50 high row at 195 reaches up to 220; a 56 high row at 230 would reach 258 and overlap them.
constexpr float kOnlineTop = 195;
constexpr float kTabsY = 255;
constexpr engine::Color kMine{1, 0.85f, 0.35f, 1};
constexpr engine::Color kTabOn{0.2f, 0.6f, 1, 1};
constexpr engine::Color kTabOff{0.28f, 0.26f, 0.4f, 1};

engine::NetworkGameService* onlineOf(engine::World& world) { return world.services().gameService().online(); }

// "sent", "sending" or why the server refused it, for a run of this device.
std::string onlineMark(const engine::Store& store, const std::string& file) {
    // Looked up by replay file name, so a run that was never queued gets no mark.
    engine::submissions::Item it;
    if (!engine::submissions::find(store, file, it)) return {};
    switch (it.state) {
        case engine::submissions::Item::Queued: return "  sending";
        case engine::submissions::Item::Accepted: return "  online";
        case engine::submissions::Item::Refused: return "  refused: " + it.reason;
    }
    return {};
}

void watchFile(engine::World& world, const std::string& path) {
    // Stands as the logged reason unless the viewer's watch runs and writes its own.
    std::string why = "this game cannot show replays";
    const replays::Viewer& v = replays::viewer(world);
    if (path.empty() || !v.watch || !v.watch(path, why)) engine::logLine("replay: cannot show " + path + ": " + why);
}

engine::Text& rowLabel(engine::Object& row, const std::string& what, float height, float size) {
    engine::Text& label = engine::overlay::text(row, "Label", what, {-60, 0}, {330, height - 6}, size);
    label.alignment = engine::TextAlign::Left;
    return label;
}

void watchButton(engine::Object& row, float height, std::function<void()> onClick) {
    engine::Button& watch = engine::overlay::button(row, "Watch", "Watch", {160, 0}, {110, height - 10}, std::move(onClick));
    if (engine::Object* l = watch.object().findChild("Label"))
        if (auto* t = l->getComponent<engine::Text>()) t->fontSize = 26;
}

// Slot i sits at top - height * i. Ten device rows end at 230 - 56 * 9 = -274 offline and at 195 -
// 50 * 9 = -255 online.
engine::Object& newRow(engine::World& world, engine::Object& parent, int i, float top, float height) {
    engine::Object& row = world.createObject("Row" + std::to_string(i + 1), &parent);
    row.addComponent<engine::RectTransform>().anchoredPosition = {0, top - height * static_cast<float>(i)};
    return row;
}

}  // namespace

// An unchecked entry falls to the default: with a background checker its result is still to come
// in this session, without one it waits for the next start.
std::string ScoresBoard::markOf(int check, bool checkedNow) {
    switch (check) {
        case replays::BoardEntry::Verified: return "verified";
        case replays::BoardEntry::Failed: return "did not reproduce";
        case replays::BoardEntry::Refused: return "other version";
        case replays::BoardEntry::NoReplay: return "no replay";
        default: return checkedNow ? "checking" : "checked at next start";
    }
}

void ScoresBoard::onEnable() {
    tab_ = Device;
    build();
}

void ScoresBoard::onFrame() {
    // The other tabs show the server's answer, so local changes leave them alone. Coming back to
    // the device tab goes through show(), which reads the store afresh.
    if (tab_ != Device) return;
    // A check finishing in the background, or a run reaching the server, changes the board.
    if (store().getString(replays::kBoardKey) != shown_ || store().getString(engine::submissions::kQueueKey) != shownQueue_)
        build();
}

void ScoresBoard::show(Tab tab) {
    // Without an online service there is nothing to fetch, so every request ends on the device
    // tab.
    tab_ = onlineOf(world()) ? tab : Device;
    build();
}

void ScoresBoard::build() {
    // Makes answers still on their way stale, even when the new tab fetches nothing; otherwise a
    // late one would replace the device rows.
    ++asked_;
    // Both texts are noted on each build. Left at their old values, they would make onFrame
    // rebuild on every frame.
    shown_ = store().getString(replays::kBoardKey);
    shownQueue_ = store().getString(engine::submissions::kQueueKey);
    for (engine::Object* row : object().children()) world().destroy(*row);
    buildTabs();
    if (tab_ == Device) buildDevice();
    else fetch();
}

void ScoresBoard::buildTabs() {
    if (!onlineOf(world())) return;  // offline: this device's board alone, as ever
    engine::Object& tabs = world().createObject("Tabs", &object());
    tabs.addComponent<engine::RectTransform>().anchoredPosition = {0, kTabsY};
    // The order must follow the values of Tab, because the index is cast to one on a click and
    // compared with tab_ for the colour.
    const char* names[] = {"This device", "Everyone", "Today"};
    engine::Handle<ScoresBoard> self(this);
    for (int i = 0; i < 3; ++i) {
        engine::Button& b = engine::overlay::button(tabs, std::string("Tab") + names[i], names[i], {-160.f + 160.f * i, 0},
                                                    {150, 44}, [self, i] {
                                                        if (ScoresBoard* s = self.get()) s->show(static_cast<Tab>(i));
                                                    });
        if (auto* img = b.object().getComponent<engine::Image>()) img->color = i == tab_ ? kTabOn : kTabOff;
        if (engine::Object* l = b.object().findChild("Label"))
            if (auto* t = l->getComponent<engine::Text>()) t->fontSize = 24;
    }
}

void ScoresBoard::buildDevice() {
    const std::vector<replays::BoardEntry> entries = replays::board(store());
    const std::string dir = replays::folder(store());
    const bool online = onlineOf(world()) != nullptr;
    const float top = online ? kOnlineTop : kTop;
    const float height = online ? kOnlineRowHeight : kRowHeight;
    if (entries.empty()) {
        engine::overlay::text(object(), "Empty", "No finished runs yet", {0, top}, {440, 50}, 30);
        return;
    }
    const bool checkedNow = static_cast<bool>(replays::viewer(world()).check);
    for (size_t i = 0; i < entries.size(); ++i) {
        const replays::BoardEntry& e = entries[i];
        engine::Object& row = newRow(world(), object(), static_cast<int>(i), top, height);
        // A daily run in first place, verified and accepted by the server, reads "1.  1649  Alpha
        // daily  verified  online".
        const std::string what = std::to_string(i + 1) + ".  " + std::to_string(e.score) + "  " + e.ship +
                                 (e.daily.empty() ? "" : "  daily") + "  " + markOf(e.check, checkedNow) +
                                 (online ? onlineMark(store(), e.replay) : std::string());
        rowLabel(row, what, height, online ? 20 : 24);
        // Stays empty when the record has no folder or the entry no replay. The button is still
        // drawn, and a click then logs a line instead of opening a path that is not there.
        const std::string path = dir.empty() || e.replay.empty() ? std::string() : dir + "/" + e.replay;
        watchButton(row, height, [&w = world(), path] { watchFile(w, path); });
    }
}

void ScoresBoard::fetch() {
    engine::NetworkGameService* online = onlineOf(world());
    if (!online) return;
    engine::Text& wait = engine::overlay::text(object(), "Empty", "Loading...", {0, kOnlineTop}, {440, 50}, 30);
    (void)wait;
    // The day is taken at the moment of fetching, in UTC like the dates of the challenge.
    const std::string board = tab_ == Everyone ? engine::NetworkGameService::everyoneBoard()
                                               : engine::NetworkGameService::dailyBoard(replays::todayUtc());
    engine::Handle<ScoresBoard> self(this);
    // The answer carries the counter's value from its request. The handle covers a board destroyed
    // in the meantime, the counter one that was rebuilt, for instance by a switch from Everyone to
    // Today.
    const uint32_t asked = asked_;
    online->fetchBoard(board, true, kAround + 1, [self, asked](const engine::NetworkGameService::Board& b) {
        ScoresBoard* s = self.get();
        if (!s || s->asked_ != asked) return;  // the screen moved on meanwhile
        // Clears the loading text but keeps the tabs, which build() made before the request and
        // which are not made again here.
        for (engine::Object* row : s->object().children())
            if (row->name != "Tabs") s->world().destroy(*row);
        // A failed request shows the service's error, an empty board its own text; both end here
        // without a rank line.
        if (!b.ok || b.rows.empty()) {
            engine::overlay::text(s->object(), "Empty", b.ok ? "No scores yet" : b.error, {0, kOnlineTop}, {440, 50}, 30);
            return;
        }
        // Points into the answer's rows, so it is used only within this callback. It stays null
        // when no row is the player's.
        const engine::NetworkGameService::Row* mine = nullptr;
        for (const auto& r : b.rows)
            if (r.me) mine = &r;
        engine::Object& rank = newRow(s->world(), s->object(), 0, kOnlineTop, kOnlineRowHeight);
        engine::overlay::text(rank, "Label",
                              mine ? "Your rank: " + std::to_string(mine->rank) : std::string("Not ranked yet"), {0, 0},
                              {440, kOnlineRowHeight - 6}, 28, kMine);
        for (size_t i = 0; i < b.rows.size(); ++i) {
            const auto& r = b.rows[i];
            // Slot 0 holds the rank line, so entries start one lower: the first at 195 - 50 = 145.
            engine::Object& row = newRow(s->world(), s->object(), static_cast<int>(i) + 1, kOnlineTop, kOnlineRowHeight);
            const std::string who = r.name.empty() ? std::string("Player") : r.name;
            engine::Text& label = rowLabel(row, std::to_string(r.rank) + ".  " + who + "  " + std::to_string(r.score),
                                           kOnlineRowHeight, 22);
            if (r.me) label.color = kMine;
            // A row without a replay id gets no button, unlike the device rows.
            if (!r.replay.empty())
                watchButton(row, kOnlineRowHeight, [self, id = r.replay] {
                    if (ScoresBoard* sb = self.get()) sb->watchRemote(id);
                });
        }
    });
}

void ScoresBoard::watchRemote(const std::string& id) {
    engine::NetworkGameService* online = onlineOf(world());
    if (!online) return;
    // The service is the world's, so the world outlives its answer.
    online->fetchReplay(id, [&w = world(), id](const std::string& path, const std::string& why) {
        // An empty path means the fetch failed, with the reason in why.
        if (path.empty()) engine::logLine("replay: cannot fetch the entry's replay " + id + ": " + why);
        else watchFile(w, path);
    });
}

// Registers no methods by name, since the buttons are made in code and bound to lambdas.
void ScoresBoard::reflect(engine::Reflect<ScoresBoard>&) {}

VORSILT_REGISTER(ScoresBoard);

}  // namespace vorsilt
