/*
 * Builds the online card as an overlay and carries its buttons' requests to the network game
 * service. Open creates the card and keeps handles to its fields and status line; the handlers
 * show a waiting message, send a request and report the answer through say. A redeemed code goes
 * on to confirm, and the record is replaced only after a press there. Answers come through
 * callbacks that hold a handle to this component, since it may be gone by then.
 */
#include "ui/online_settings.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/online.h"
#include "platform/services/overlay.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/rect_transform.h"
#include "run/daily_challenge.h"
#include "run/tags.h"

namespace vorsilt {

namespace {

constexpr engine::Color kDim{0, 0, 0, 0.8f};
constexpr engine::Color kField{0.95f, 0.95f, 1, 1};
constexpr engine::Color kFieldInk{0.12f, 0.1f, 0.2f, 1};

// Null when there is no online service, so callers test the result before using it.
engine::NetworkGameService* onlineOf(engine::World& world) { return world.services().gameService().online(); }

engine::InputField& field(engine::Object& parent, const std::string& name, const std::string& text, engine::Vec2 pos,
                          int limit) {
    engine::Object& box = engine::overlay::panel(parent, name, pos, {400, 64}, kField);
    engine::Text& label = engine::overlay::text(box, "Text", text, {0, 0}, {380, 60}, 34, kFieldInk);
    // The label covers nearly the whole box, 380 by 60 of 400 by 64, so it is kept from catching
    // presses meant for the box that carries the input.
    label.raycastTarget = false;
    auto& input = box.addComponent<engine::InputField>();
    input.textComponent = &label;
    input.characterLimit = limit;
    input.setTextWithoutNotify(text);
    return input;
}

}  // namespace

void OnlineSettings::onEnable() {
    // Offline the settings are as they always were: no button.
    if (!onlineOf(world())) {
        if (auto* img = object().getComponent<engine::Image>()) img->setEnabled(false);
        if (auto* b = object().getComponent<engine::Button>()) b->setEnabled(false);
        for (engine::Object* c : object().children()) c->setActive(false);
    }
}

void OnlineSettings::onDestroy() { close(); }

// Works with none, one or both overlays up, as an empty handle is skipped. The overlays are opened
// on the world, not under this object, so onDestroy has to call this too.
void OnlineSettings::close() {
    if (engine::Object* c = confirm_.get()) world().destroy(*c);
    if (engine::Object* c = card_.get()) world().destroy(*c);
    confirm_.reset();
    card_.reset();
}

// An answer that arrives when no status line is left is dropped.
void OnlineSettings::say(const std::string& s) {
    if (engine::Text* t = status_.get()) t->text = s;
}

void OnlineSettings::Open() {
    engine::NetworkGameService* online = onlineOf(world());
    // One card at a time: pressing again while it is up changes nothing.
    if (!online || card_.get()) return;
    engine::Object& root = engine::overlay::open(world(), "OnlineCard", kDim);
    engine::Object& box = engine::overlay::panel(root, "Panel", {0, 0}, {500, 860}, engine::overlay::kPanel);
    engine::overlay::text(box, "Title", "Online", {0, 370}, {460, 80}, 56);
    engine::overlay::text(box, "NameCaption", "Your name", {0, 290}, {440, 44}, 30);
    engine::Handle<OnlineSettings> self(this);
    // Turns a member function into a press handler: call(&OnlineSettings::saveName) gives a lambda
    // that looks the component up at the press and runs saveName only if it still exists.
    auto call = [self](void (OnlineSettings::*fn)()) {
        return [self, fn] {
            if (OnlineSettings* s = self.get()) (s->*fn)();
        };
    };
    name_ = &field(box, "Name", online->playerName(), {0, 225}, 16);
    engine::overlay::button(box, "SaveName", "Save name", {0, 145}, {300, 70}, call(&OnlineSettings::saveName));
    engine::overlay::text(box, "MoveCaption", "Move progress to another device", {0, 55}, {460, 44}, 28);
    engine::overlay::button(box, "ShowCode", "Show the code", {0, -15}, {300, 70}, call(&OnlineSettings::showCode));
    code_ = &field(box, "Code", "", {0, -105}, 9);
    engine::overlay::button(box, "UseCode", "Use this code", {0, -185}, {300, 70}, call(&OnlineSettings::useCode));
    status_ = &engine::overlay::text(box, "Status", "", {0, -270}, {460, 90}, 26);
    engine::overlay::button(box, "Close", "Close", {0, -370}, {240, 70}, call(&OnlineSettings::close));
    card_ = &root;
}

void OnlineSettings::saveName() {
    engine::NetworkGameService* online = onlineOf(world());
    engine::InputField* f = name_.get();
    if (!online || !f) return;
    std::string why;
    // A name refused here never reaches the server; the validator's own reason is shown instead.
    if (!engine::NetworkGameService::validName(f->getText(), &why)) {
        say(why);
        return;
    }
    say("Saving...");
    engine::Handle<OnlineSettings> self(this);
    // This why is the service's reason, separate from the validator's above.
    online->setName(f->getText(), [self](bool ok, const std::string& why) {
        if (OnlineSettings* s = self.get()) s->say(ok ? "Name saved" : why);
    });
}

void OnlineSettings::showCode() {
    engine::NetworkGameService* online = onlineOf(world());
    if (!online) return;
    say("Asking the server...");
    store().flush();  // the code holds what is on the disk now
    engine::Handle<OnlineSettings> self(this);
    // An empty code means the request failed, and why then holds the text to show.
    online->makeTransferCode([self](const std::string& code, const std::string& why) {
        if (OnlineSettings* s = self.get())
            s->say(code.empty() ? why : "Your code: " + code + "\nEnter it on the other device within 24 hours");
    });
}

void OnlineSettings::useCode() {
    engine::NetworkGameService* online = onlineOf(world());
    engine::InputField* f = code_.get();
    if (!online || !f) return;
    if (!engine::NetworkGameService::validCode(f->getText())) {
        say("A code is 8 letters and digits");
        return;
    }
    say("Asking the server...");
    engine::Handle<OnlineSettings> self(this);
    // An empty record means failure. A filled one replaces nothing yet; it is only handed to
    // confirm.
    online->redeemTransferCode(f->getText(), [self](const std::string& record, const std::string& why) {
        OnlineSettings* s = self.get();
        if (!s) return;
        if (record.empty()) s->say(why);
        else s->confirm(record);
    });
}

void OnlineSettings::confirm(const std::string& record) {
    // While a question is up, a further record is ignored and the first one stays on offer.
    if (confirm_.get()) return;
    say("");
    engine::Object& root = engine::overlay::open(world(), "ReplaceProgress", kDim);
    engine::Object& box = engine::overlay::panel(root, "Panel", {0, 0}, {480, 440}, engine::overlay::kPanel);
    engine::overlay::text(box, "Question",
                          "Replace this device's progress with the one from the code?\nThis device's progress is kept "
                          "aside.",
                          {0, 90}, {440, 200}, 30);
    engine::Handle<OnlineSettings> self(this);
    engine::Handle<engine::Object> card(&root);
    // The lambda keeps its own copy of the record, because the reference passed to confirm need
    // not last until the press.
    engine::overlay::button(box, "Replace", "Replace", {-115, -130}, {210, 80}, [self, record] {
        OnlineSettings* s = self.get();
        if (!s) return;
        std::string why;
        engine::World& world = s->world();
        if (!engine::NetworkGameService::replaceRecord(world.store(), record, replays::todayUtc(), &why)) {
            // Closing takes the status line away as well, so the reason for a refusal goes to the
            // log.
            s->close();
            engine::logLine("online: the progress from the code was not used: " + why);
            return;
        }
        engine::logLine("online: this device's progress was replaced by the code's; the old one is kept aside");
        s->close();
        world.loadScene(names::sc_Menu);  // every screen reads the new progress
    });
    engine::overlay::button(box, "Close", "Keep mine", {115, -130}, {210, 80}, [self, card, this] {
        if (engine::Object* c = card.get()) world().destroy(*c);
        if (OnlineSettings* s = self.get()) s->say("Nothing was changed");
    });
    confirm_ = &root;
}

// Open is registered under this string, so renaming the method alone leaves the registered name
// unchanged.
void OnlineSettings::reflect(engine::Reflect<OnlineSettings>& r) { r.method("Open", &OnlineSettings::Open); }

VORSILT_REGISTER(OnlineSettings);

}  // namespace vorsilt
