#include "platform/web/store_web.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/record_rows.h"

extern "C" {
char* vorsilt_js_record_rows();       // the rows read at start-up as JSON, or null: no database
char* vorsilt_js_record_set_aside();  // the name the rows were moved under, or null
void vorsilt_js_record_put(const char* key, int keyLength, int type, int bits, const char* text, int textLength);
void vorsilt_js_record_delete(const char* key, int keyLength);
void vorsilt_js_record_clear();
char* vorsilt_js_record_commit(int durable);  // null, or why an earlier transaction failed
char* vorsilt_js_record_read_error();         // why the stored record could not be read, or null
int vorsilt_js_record_owned();                // 0: another tab of the page holds the record
int vorsilt_js_record_taken_over();           // 1 once another tab has taken the record over
void vorsilt_js_record_file(const char* path);  // the file goes with the next commit
// Moves the rows at those positions of the read into the aside store; the name, or null.
char* vorsilt_js_record_keep_aside(const int* rows, int count);
}

namespace engine::web {

namespace {

// Takes a string the page's script allocated.
std::string take(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

class IndexedDbBackend final : public StoreBackend {
public:
    explicit IndexedDbBackend(std::vector<StoreEntry> rows) : rows_(std::move(rows)) {}

    std::vector<StoreEntry> load() override { return std::move(rows_); }

    bool commit(const StoreChanges& changes, bool durable, std::string& error) override {
        if (changes.deleteAll) vorsilt_js_record_clear();
        for (std::string_view key : changes.deletes)
            vorsilt_js_record_delete(key.data(), static_cast<int>(key.size()));
        for (const StoreChanges::Upsert& u : changes.upserts) {
            const StoreValue& v = *u.value;
            vorsilt_js_record_put(u.key.data(), static_cast<int>(u.key.size()), static_cast<int>(v.type), rowBits(v),
                                  v.s.data(), static_cast<int>(v.s.size()));
        }
        // Transactions finish after this returns; one that failed is retried with the next
        // (the page keeps its writes) and reported here.
        error = take(vorsilt_js_record_commit(durable ? 1 : 0));
        return error.empty();
    }

    void attachFile(const std::string& path) override { vorsilt_js_record_file(path.c_str()); }

    bool takenOver(std::string& why) override {
        if (!vorsilt_js_record_taken_over()) return false;
        why = "the game was opened in another tab, which keeps the record now";
        return true;
    }

private:
    std::vector<StoreEntry> rows_;
};

void say(const StoreLog& log, const std::string& line) {
    if (log) log(line);
    else logLine(line);
}

}  // namespace

std::unique_ptr<Store> openWebStore(StoreLog log) {
    // Each way the record cannot be used plays in memory with the notice on screen, and
    // changes nothing that is stored.
    auto inMemory = [&log](std::vector<StoreEntry> entries, const std::string& why) {
        say(log, "record: " + why + "; progress will not be kept after this session");
        return std::make_unique<Store>(std::move(entries), why);
    };
    // A read that failed has read nothing, which says nothing about what is stored.
    const std::string readError = take(vorsilt_js_record_read_error());
    if (!readError.empty()) return inMemory({}, readError);
    char* text = vorsilt_js_record_rows();
    if (!text) return inMemory({}, "this browser keeps no storage for the page");
    DecodedRecord rows = decodeRecordRows(take(text));
    if (!vorsilt_js_record_owned()) {
        const std::string why = "the game is open in another tab of this browser, which keeps the record";
        say(log, "record: " + why + "; playing with its record in memory, changes will not be saved");
        if (rows.damaged) rows = {};
        return Store::heldElsewhere(std::move(rows.entries), why);
    }
    if (rows.damaged) {
        const std::string aside = take(vorsilt_js_record_set_aside());
        if (aside.empty())
            return inMemory({}, "the stored record could not be read (" + rows.reason + ") nor set aside");
        say(log, "record: the stored record could not be read (" + rows.reason + "); set it aside as " + aside +
                     " and started a fresh record");
        rows = {};
    }
    for (const std::string& note : rows.notes) say(log, note);
    // Rows the game cannot use are moved aside as they were, so writing a key again never
    // replaces what an unreadable row held, and clearing the record never loses it.
    if (!rows.leftOut.empty()) {
        const std::string aside =
            take(vorsilt_js_record_keep_aside(rows.leftOut.data(), static_cast<int>(rows.leftOut.size())));
        if (!aside.empty())
            say(log, "record: the " + std::to_string(rows.leftOut.size()) + " unreadable row(s) are kept aside as " + aside);
    }
    return std::make_unique<Store>(std::make_unique<IndexedDbBackend>(std::move(rows.entries)), std::move(log));
}

}  // namespace engine::web
