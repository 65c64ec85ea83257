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

private:
    std::vector<StoreEntry> rows_;
};

void say(const StoreLog& log, const std::string& line) {
    if (log) log(line);
    else logLine(line);
}

}  // namespace

std::unique_ptr<Store> openWebStore(StoreLog log) {
    char* text = vorsilt_js_record_rows();
    if (!text) {
        say(log, "record: this browser keeps no storage for the page; progress will not be kept after this session");
        return std::make_unique<Store>(nullptr, log);
    }
    DecodedRecord rows = decodeRecordRows(take(text));
    if (rows.damaged) {
        const std::string aside = take(vorsilt_js_record_set_aside());
        if (aside.empty()) {
            say(log, "record: the stored record could not be read (" + rows.reason +
                         ") nor set aside; progress will not be kept after this session");
            return std::make_unique<Store>(nullptr, log);
        }
        say(log, "record: the stored record could not be read (" + rows.reason + "); set it aside as " + aside +
                     " and started a fresh record");
        rows = {};
    }
    for (const std::string& note : rows.notes) say(log, note);
    return std::make_unique<Store>(std::make_unique<IndexedDbBackend>(std::move(rows.entries)), std::move(log));
}

}  // namespace engine::web
