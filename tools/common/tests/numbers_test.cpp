/*
 * Tests ReadNumber into unsigned and signed 32-bit targets. Only decimal or 0x/0X hex are
 * accepted, with no blanks around them and no sign except a leading minus for signed targets. A
 * value too large reports OutOfRange, apart from text that is no number, and the target is left
 * untouched whenever the read fails.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace lexstore::tools {
namespace {

// Leading zeros stay decimal. A value one past 4294967295, in either base or far beyond 64 bits,
// must report OutOfRange rather than wrap.
TEST(ReadNumber, UnsignedDecimalOrHexAndNothingElse) {
    struct Case {
        const char* text;
        NumberRead read;
        uint32_t value;
    };
    const Case cases[] = {
        {"0", NumberRead::Ok, 0},
        {"4096", NumberRead::Ok, 4096},
        {"010", NumberRead::Ok, 10},  // a leading zero is not octal
        {"0x0409", NumberRead::Ok, 0x409},
        {"0XfF", NumberRead::Ok, 255},
        {"4294967295", NumberRead::Ok, 4294967295u},
        {"0xFFFFFFFF", NumberRead::Ok, 4294967295u},
        {"4294967296", NumberRead::OutOfRange, 0},
        {"0x100000000", NumberRead::OutOfRange, 0},
        {"99999999999999999999999", NumberRead::OutOfRange, 0},
        {"", NumberRead::NotANumber, 0},
        {"0x", NumberRead::NotANumber, 0},
        {"abc", NumberRead::NotANumber, 0},
        {"12abc", NumberRead::NotANumber, 0},
        {"-1", NumberRead::NotANumber, 0},
        {"+1", NumberRead::NotANumber, 0},
        {" 1", NumberRead::NotANumber, 0},
        {"1 ", NumberRead::NotANumber, 0},
        {"0x-1", NumberRead::NotANumber, 0},
        {"1e3", NumberRead::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at 7 lets the check below tell a written value from an untouched one.
        uint32_t value = 7;
        EXPECT_EQ(ReadNumber(c.text, &value), c.read);
        EXPECT_EQ(value, c.read == NumberRead::Ok ? c.value : 7u);  // untouched on failure
    }
}

// The minus reaches INT32_MIN, one further from zero than INT32_MAX: 2147483648 is out of range
// while -2147483648 reads. The minus also goes before hex, so -0x10 gives -16.
TEST(ReadNumber, SignedTakesAMinusAndTheWholeRange) {
    struct Case {
        const char* text;
        NumberRead read;
        int32_t value;
    };
    const Case cases[] = {
        {"1", NumberRead::Ok, 1},
        {"-1", NumberRead::Ok, -1},
        {"-0x10", NumberRead::Ok, -16},
        {"2147483647", NumberRead::Ok, 2147483647},
        {"-2147483648", NumberRead::Ok, INT32_MIN},
        {"2147483648", NumberRead::OutOfRange, 0},
        {"-2147483649", NumberRead::OutOfRange, 0},
        {"-", NumberRead::NotANumber, 0},
        {"--1", NumberRead::NotANumber, 0},
        {"+1", NumberRead::NotANumber, 0},
        {"abc", NumberRead::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 7;
        EXPECT_EQ(ReadNumber(c.text, &value), c.read);
        EXPECT_EQ(value, c.read == NumberRead::Ok ? c.value : 7);
    }
}

}  // namespace
}  // namespace lexstore::tools
