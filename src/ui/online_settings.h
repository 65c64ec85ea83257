#pragma once
// Settings' "Online" button, shown only while the game plays online: it opens the
// player's card, with their name (edited with the toolkit's text input and set on the
// server) and "Move progress to another device": "Show the code" asks the server for a
// one-time code holding this device's progress; "Use this code" fetches the progress a
// code holds and asks before it replaces this device's, which is kept aside in the
// record. Two records are never merged.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class InputField;
class Text;
}  // namespace engine

namespace vorsilt {

class OnlineSettings : public engine::Component {
public:
    void Open();
    // The card on screen now, if any.
    engine::Object* card() const { return card_.get(); }

    void onEnable() override;
    void onDestroy() override;
    static void reflect(engine::Reflect<OnlineSettings>& r);

private:
    void say(const std::string& s);
    void saveName();
    void showCode();
    void useCode();
    void confirm(const std::string& record);
    void close();
    engine::Handle<engine::Object> card_;
    engine::Handle<engine::Object> confirm_;
    engine::Handle<engine::InputField> name_;
    engine::Handle<engine::InputField> code_;
    engine::Handle<engine::Text> status_;
};

}  // namespace vorsilt
