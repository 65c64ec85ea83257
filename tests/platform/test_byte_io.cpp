// The binary fields under the replays and the baked atlas, and the hex quoting of the
// record's reports: the bytes are what files already hold, so they are pinned here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/byte_io.h"
#include "platform/hex.h"

using namespace engine;

namespace {

// Each field is tested both ways: written and compared with fixed bytes, then read back from them.
// If a case fails on its bytes, files already written would no longer read the same.
TEST(ByteIo, FieldsAreWrittenAsThePinnedBytesAndReadBack) {
    struct Case {
        const char* what;
        std::function<void(ByteWriter<std::string>&)> write;
        std::string bytes;
        std::function<bool(ByteReader&)> readsBack;
    };
    const uint64_t maxU64 = std::numeric_limits<uint64_t>::max();
    // A varint holds seven bits a byte, low bits first, with the high bit set while more follow.
    // Nine full bytes carry 63 bits and the tenth holds the last one.
    const std::string maxVarint = std::string(9, '\xff') + '\x01';
    // Signed numbers are folded so that small ones of either sign stay short: -1 is stored as 1, 1
    // as 2, and the minimum as the largest unsigned value. Fixed-width fields put the low byte
    // first.
    const Case cases[] = {
        {"varint 0", [](auto& w) { w.varint(0); }, std::string(1, '\0'), [](ByteReader& r) { return r.varint() == 0; }},
        {"varint 127", [](auto& w) { w.varint(127); }, "\x7f", [](ByteReader& r) { return r.varint() == 127; }},
        {"varint 128", [](auto& w) { w.varint(128); }, "\x80\x01", [](ByteReader& r) { return r.varint() == 128; }},
        {"varint max", [&](auto& w) { w.varint(maxU64); }, maxVarint, [&](ByteReader& r) { return r.varint() == maxU64; }},
        {"sint -1", [](auto& w) { w.sint(-1); }, "\x01", [](ByteReader& r) { return r.sint() == -1; }},
        {"sint 1", [](auto& w) { w.sint(1); }, "\x02", [](ByteReader& r) { return r.sint() == 1; }},
        {"sint min", [](auto& w) { w.sint(std::numeric_limits<int64_t>::min()); }, maxVarint,
         [](ByteReader& r) { return r.sint() == std::numeric_limits<int64_t>::min(); }},
        {"u32", [](auto& w) { w.u32(0x01020304u); }, "\x04\x03\x02\x01",
         [](ByteReader& r) { return r.u32() == 0x01020304u; }},
        {"u64", [](auto& w) { w.u64(0x0102030405060708ull); }, "\x08\x07\x06\x05\x04\x03\x02\x01",
         [](ByteReader& r) { return r.u64() == 0x0102030405060708ull; }},
    };
    for (const Case& c : cases) {
        ByteWriter<std::string> w;
        c.write(w);
        EXPECT_EQ(w.out, c.bytes) << c.what;
        ByteReader r(w.out);
        EXPECT_TRUE(c.readsBack(r)) << c.what;
        // Nothing may be left over, so the reader takes exactly as many bytes as the writer made.
        EXPECT_TRUE(r.ok() && r.left() == 0) << c.what << ": " << r.error();
    }
}

TEST(ByteIo, TheFirstFailureSticksAndNamesItsByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(ByteReader&)> read;
        const char* error;
    };
    // A tenth varint byte of 2 would set bit 64, one more than fits. In the `take` case one byte
    // is left of the two asked for, and the error names the byte where the read began.
    const Case cases[] = {
        {"a varint cut short", "\x80", [](ByteReader& r) { r.varint(); }, "truncated (at byte 1)"},
        {"a varint past 64 bits", std::string(9, '\xff') + '\x02', [](ByteReader& r) { r.varint(); },
         "a number runs past 64 bits (at byte 10)"},
        {"a u32 cut short", "\x01\x02", [](ByteReader& r) { r.u32(); }, "truncated (at byte 2)"},
        {"more than is left", "\x01\x02", [](ByteReader& r) {
             r.u8();
             r.take(2);
         }, "truncated (at byte 1)"},
        {"a later failure", "\x80", [](ByteReader& r) {
             r.varint();
             r.fail("something else");
         }, "truncated (at byte 1)"},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes);
        c.read(r);
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    // Once failed, nothing more is read, though bytes are left.
    ByteReader r(std::string_view("\x07\x07"));
    // After a failure, reads give 0 or null and the first message stays, so a caller can read
    // several fields and check once at the end.
    r.fail("refused");
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.take(1), nullptr);
    EXPECT_EQ(r.error(), "refused (at byte 0)");
}

TEST(Hex, QuotingKeepsPrintableTextAndShowsEveryOtherByte) {
    struct Case {
        std::string in;
        bool keepHighBytes;
        std::string out;
    };
    // Control bytes and 0x7f are escaped even when high bytes are kept. The explicit length of 3
    // is needed because the text starts with a zero byte, which would otherwise end it.
    const Case cases[] = {
        {"plain key", false, "\"plain key\""},
        {"a\"b\\", false, "\"a\\\"b\\\\\""},
        {std::string("\x00\x1f\x7f", 3), true, "\"\\x00\\x1f\\x7f\""},
        {"\xc3\xa9", false, "\"\\xc3\\xa9\""},
        {"\xc3\xa9", true, "\"\xc3\xa9\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedOneLine(c.in, c.keepHighBytes), c.out) << c.in;
    EXPECT_EQ(hexOf(std::string("\x00\xff\x10", 3)), "00ff10");
}

}  // namespace
