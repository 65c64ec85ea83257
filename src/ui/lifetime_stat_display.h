#pragma once
// A label on the statistics page showing one integer of the record. The displays differ
// only in their key and in what a zero does to the label's designed text.
#include <string_view>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Store;
class Text;
}

namespace vorsilt {

enum class ZeroRule {
    KeepDesignedText,  // 0 (or no key) leaves the label's own text
    OnceKeyExists,     // written whenever the key exists, zero included
    ShowZero,          // always written; no key reads as "0"
};

// Writes the value of `key` into `label` by `rule`.
void showStat(const engine::Handle<engine::Text>& label, const engine::Store& store, std::string_view key, ZeroRule rule);

class LifetimeStatDisplay : public engine::Component {
public:
    engine::Handle<engine::Text> tmpScore;  // the label on this object

    void onEnable() override;
    void onFrame() override;

protected:
    LifetimeStatDisplay(const char* key, ZeroRule rule) : key_(key), rule_(rule) {}

private:
    const char* key_;
    ZeroRule rule_;
};

}  // namespace vorsilt
