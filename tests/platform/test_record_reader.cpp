// The record readers against damaged files, through the same feed as the record-reader
// fuzz target (fuzz/record_feed.h): the shipped seeds cut at every page and at the edges
// of the header, their log cut and garbled, and seeded byte damage. Every input must leave
// `record show` changing nothing and the game with a record that keeps a write. Inputs the
// fuzzer found go into the table at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/record_feed.h"

namespace {

namespace fs = std::filesystem;
using vorsilt::fuzz::feedRecordBytes;
using vorsilt::fuzz::kLogMarker;

std::string seed(const char* name) {
    std::ifstream in(fs::path(VORSILT_SOURCE_DIR) / "fuzz" / "record_reader_seeds" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Scratch {
    fs::path root;
    Scratch() {
        std::string tmpl = (fs::path(::testing::TempDir()) / "record-reader-XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path dir() const { return root / "vorsilt"; }
};

constexpr std::size_t kPage = 4096;

TEST(RecordReader, CutsAtEveryPageAndInTheHeader) {
    Scratch s;
    for (const char* name : {"played.db", "long.db", "kept-aside.db", "unreadable-rows.db"}) {
        const std::string whole = seed(name);
        ASSERT_GE(whole.size(), 2 * kPage) << name;
        std::vector<std::size_t> cuts = {0, 1, 15, 16, 99, 100, 101, kPage - 1};
        for (std::size_t at = kPage; at < whole.size(); at += kPage) cuts.insert(cuts.end(), {at - 1, at, at + 1});
        for (std::size_t at : cuts) EXPECT_EQ(feedRecordBytes(std::string_view(whole).substr(0, at), s.dir()), "") << name << " cut at " << at;
        EXPECT_EQ(feedRecordBytes(whole, s.dir()), "") << name;
    }
}

TEST(RecordReader, ALogCutOrGarbledAnywhere) {
    Scratch s;
    const std::string whole = seed("with-log.db");
    const std::size_t split = whole.find(kLogMarker);
    ASSERT_NE(split, std::string::npos);
    const std::size_t logStart = split + kLogMarker.size();
    // The log is a 32-byte header, then frames of a 24-byte header and a page.
    std::vector<std::size_t> cuts = {0, 1, 31, 32, 33, 32 + 24, 32 + 24 + kPage - 1};
    for (std::size_t at = 32; at < whole.size() - logStart; at += 24 + kPage) cuts.insert(cuts.end(), {at, at + 24, at + 100});
    for (std::size_t at : cuts) {
        if (logStart + at > whole.size()) continue;
        EXPECT_EQ(feedRecordBytes(std::string_view(whole).substr(0, logStart + at), s.dir()), "") << "log cut at " << at;
        std::string garbled = whole;
        if (logStart + at < garbled.size()) garbled[logStart + at] ^= 0x5a;
        EXPECT_EQ(feedRecordBytes(garbled, s.dir()), "") << "log byte " << at << " garbled";
    }
}

TEST(RecordReader, SeededByteDamage) {
    Scratch s;
    std::mt19937 rng(14);
    for (const char* name : {"played.db", "long.db", "with-log.db"}) {
        const std::string whole = seed(name);
        for (int round = 0; round < 60; ++round) {
            std::string damaged = whole;
            const int bytes = 1 + int(rng() % 8);
            for (int i = 0; i < bytes; ++i) damaged[rng() % damaged.size()] = char(rng());
            EXPECT_EQ(feedRecordBytes(damaged, s.dir()), "") << name << " round " << round;
        }
    }
}

// What the fuzzer found, each as the smallest input that showed it.
TEST(RecordReader, FoundByTheFuzzer) {
    Scratch s;
    // A header SQLite accepts, with a schema format number it does not know (bytes 44-47):
    // "unsupported file format" was taken for a machine fault, so the game played in
    // memory instead of setting the file aside and saving again.
    std::string unknownSchemaFormat = seed("played.db");
    unknownSchemaFormat.replace(44, 4, std::string("\x69\x74\x65\x20", 4));
    const std::string found[] = {unknownSchemaFormat};
    for (const std::string& input : found) EXPECT_EQ(feedRecordBytes(input, s.dir()), "") << input.size() << " bytes";
}

}  // namespace
