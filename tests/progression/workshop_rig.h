#pragma once
// A workshop tab as the menu builds it: a canvas, a scroll-snap list of named panels, and
// a button label with its marks. Shared by the ships and the upgrades tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/animation.h"
#include "platform/content.h"
#include "platform/audio_source.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"
#include "platform/widgets/scroll_snap.h"

namespace workshop_test {

constexpr double kFrame = 1.0 / 60;

// Panels answer their triggers by entering a state, so a test can see a trigger fired.
inline const char* kPanelAnimations = R"({
  "clips": {"Still": {"length": 1, "loop": true}},
  "controllers": {
    "Panel": {"parameters": {"Selected": "trigger", "upgrade": "trigger", "Upgrade": "trigger"},
              "states": [{"name": "Idle", "clip": "Still"}, {"name": "Selected", "clip": "Still"},
                         {"name": "upgrade", "clip": "Still"}, {"name": "Upgrade", "clip": "Still"}],
              "transitions": [{"from": "any", "to": "Selected", "when": ["Selected"]},
                              {"from": "any", "to": "upgrade", "when": ["upgrade"]},
                              {"from": "any", "to": "Upgrade", "when": ["Upgrade"]}]}
  }
})";

struct WorkshopRig {
    engine::World world;
    engine::Object* canvas = nullptr;
    engine::Object* tab = nullptr;  // carries the tab's own components and its audio player
    engine::ScrollSnap* list = nullptr;
    engine::Object* diamondShop = nullptr;

    WorkshopRig() {
        engine::resetSharedState();
        std::vector<std::string> errors;
        auto& lib = world.system<engine::AnimationSystem>()->library();
        EXPECT_TRUE(lib.loadText("panels.json", kPanelAnimations, errors)) << (errors.empty() ? "" : errors[0]);
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = "coins";
        clip->samples.assign(48000, 0.1f);  // one second
        world.system<engine::AudioSystem>()->library()["coins"] = clip;
    }

    static engine::RectTransform& stretch(engine::Object& o) {
        auto& rt = o.addComponent<engine::RectTransform>();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
        return rt;
    }

    // Call between world.beginBuild() and world.endBuild(). `decorate` adds each panel's
    // item components.
    void buildList(const std::vector<std::string>& names, const std::function<void(engine::Object&)>& decorate) {
        canvas = &world.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        tab = &world.createObject("Tab", canvas);
        stretch(*tab);
        tab->addComponent<engine::AudioSource>().clip = "coins";
        engine::Object& view = world.createObject("List", tab);
        stretch(view);
        auto& scroll = view.addComponent<engine::ScrollRect>();
        list = &view.addComponent<engine::ScrollSnap>();
        engine::Object& content = world.createObject("Content", &view);
        scroll.content = &content.addComponent<engine::RectTransform>();
        scroll.vertical = false;
        for (const std::string& n : names) {
            engine::Object& p = world.createObject(n, &content);
            p.addComponent<engine::RectTransform>();
            p.addComponent<engine::Image>().sprite = {"pic_" + n};
            p.addComponent<engine::Animator>().controller = "Panel";
            decorate(p);
        }
        diamondShop = &world.createObject("DiamondShop", canvas);
        diamondShop->setActive(false);
    }

    // A button label: text, button and the named mark children; "Price" holds "Cost".
    engine::Object& buildLabel(const std::vector<const char*>& marks) {
        engine::Object& o = world.createObject("Label", tab);
        o.addComponent<engine::RectTransform>();
        o.addComponent<engine::Text>();
        o.addComponent<engine::Button>();
        for (const char* m : marks) {
            engine::Object& mark = world.createObject(m, &o);
            if (std::string(m) == "Price") world.createObject("Cost", &mark).addComponent<engine::Text>();
        }
        return o;
    }

    static bool shown(const engine::Object& parent, const char* child) {
        const engine::Object* c = parent.findChild(child);
        EXPECT_NE(c, nullptr) << child;
        return c && c->activeSelf();
    }
    static std::string textOf(const engine::Object& o, const char* path = nullptr) {
        const engine::Object* t = path ? o.findChild(path) : &o;
        return t && t->getComponent<engine::Text>() ? t->getComponent<engine::Text>()->text : "<none>";
    }
    engine::Object& panelNamed(const std::string& n) { return *list->panel(indexOf(n)); }
    int indexOf(const std::string& n) const {
        for (int i = 0; i < list->panelCount(); ++i)
            if (list->panel(i)->name == n) return i;
        ADD_FAILURE() << "no panel " << n;
        return 0;
    }
    void showPanel(const std::string& n) {
        list->jumpToPanel(indexOf(n));
        world.frame(kFrame);
    }
    engine::Store& record() { return world.store(); }
};

// The shipped menu opened on one of its panels ("Shop", "Upgrades"), as a scene change
// asks for it; the panel, or nullptr (and a failure) when it is not shown.
inline engine::Object* openShippedMenuOn(engine::World& world, engine::Content& content, const char* panel) {
    engine::resetSharedState();
    openBareSceneWithContent(world, content);
    world.store().setString("menuPanel", panel);
    world.loadScene("sc_Menu");
    world.frames(2, kFrame);
    engine::Object* canvas = world.find("Canvas");
    engine::Object* shown = canvas ? canvas->findChild(panel) : nullptr;
    EXPECT_TRUE(shown && shown->activeInHierarchy()) << panel;
    return shown && shown->activeInHierarchy() ? shown : nullptr;
}

// One tab of such a panel ("Ships" of "Shop") and the scrolling list of its items; the list
// is nullptr (and a failure) when the tab or its list is missing.
struct ShippedTab {
    engine::Object* tab = nullptr;
    engine::ScrollSnap* list = nullptr;
};
inline ShippedTab openShippedTab(engine::World& world, engine::Content& content, const char* panel, const char* tab) {
    ShippedTab t;
    engine::Object* shown = openShippedMenuOn(world, content, panel);
    t.tab = shown ? shown->findChild(tab) : nullptr;
    engine::Object* list = t.tab ? t.tab->findChild("List") : nullptr;
    t.list = list ? list->getComponent<engine::ScrollSnap>() : nullptr;
    EXPECT_NE(t.list, nullptr) << panel << "/" << tab << "/List";
    return t;
}

}  // namespace workshop_test
