#include "platform/keys/KeyString.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using namespace platform::keys;

namespace {

TEST(KeyStringTest, ParsesTheNotation) {
    using V = std::vector<KeyStroke>;
    const unsigned S = ModShift, C = ModCtrl, A = ModAlt;
    struct Case {
        const char* keys;
        V strokes;
    } cases[] = {
        {"^+Q", V{{'Q', C | S}}},
        {"{DOWN}", V{{XK_Down, 0}}},
        {"~", V{{XK_Return, 0}}},
        {"{ESC}", V{{XK_Escape, 0}}},
        {"{escape}{Enter}{bs}", V{{XK_Escape, 0}, {XK_Return, 0}, {XK_BackSpace, 0}}},
        {"^s", V{{'s', C}}},
        {"Tmp.sav", V{{'T', 0}, {'m', 0}, {'p', 0}, {'.', 0}, {'s', 0}, {'a', 0}, {'v', 0}}},
        {"{DOWN 3}", V{{XK_Down, 0}, {XK_Down, 0}, {XK_Down, 0}}},
        {"+(ab)c", V{{'a', S}, {'b', S}, {'c', 0}}},
        {"^(+(x)y)", V{{'x', C | S}, {'y', C}}},
        {"%{F4}{F16}", V{{XK_F4, A}, {XK_F16, 0}}},
        {"{+}{^}{%}{~}{(}{)}{{}{}}{[}{]}",
         V{{'+', 0}, {'^', 0}, {'%', 0}, {'~', 0}, {'(', 0}, {')', 0}, {'{', 0}, {'}', 0},
           {'[', 0}, {']', 0}}},
        {"{} 2}{x 2}", V{{'}', 0}, {'}', 0}, {'x', 0}, {'x', 0}}},
        {"\xC3\xA9\xE2\x82\xAC", V{{0xE9, 0}, {0x10020AC, 0}}}, // é and € as UTF-8
        {"{TAB}\t\n", V{{XK_Tab, 0}, {XK_Tab, 0}, {XK_Return, 0}}},
        {"", V{}},
    };
    for (const Case& c : cases) {
        auto parsed = ParseKeyString(c.keys);
        ASSERT_TRUE(parsed) << c.keys;
        EXPECT_EQ(*parsed, c.strokes) << c.keys;
    }
}

TEST(KeyStringTest, RefusesMalformedStrings) {
    for (const char* keys : {"{DOWN", "{}", "{NOPE}", "{F17}", "(ab", "ab)", "^", "+(a)^", "}",
                             "{DOWN x}", "{DOWN 12345}", "\xFF", "a\x01", "\xC3", "\xC0\x80"})
        EXPECT_FALSE(ParseKeyString(keys)) << keys;
}

} // namespace
