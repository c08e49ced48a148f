/*
 * Turns the key-string notation into a flat list of key strokes, each an X keysym with the
 * modifier bits held around it. ParseKeyString runs one Parser from the start of the string.
 * ParseSequence walks the characters and gathers pending modifiers for the next key. It recurses
 * at '(' so that every key of a group carries the modifiers before it, and hands '{' to
 * ParseBraces. Any malformed part makes ParseKeyString return nullopt rather than the strokes
 * parsed so far.
 */
#include "platform/keys/KeyString.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace platform::keys {
namespace {

struct NamedKey {
    const char* name;
    std::uint32_t keysym;
};

// Names are compared after Upper, so "{esc}" matches too; several names share one keysym.
const NamedKey kNamedKeys[] = {
    {"BACKSPACE", XK_BackSpace}, {"BS", XK_BackSpace},     {"BKSP", XK_BackSpace},
    {"BREAK", XK_Break},         {"CAPSLOCK", XK_Caps_Lock}, {"CLEAR", XK_Clear},
    {"DELETE", XK_Delete},       {"DEL", XK_Delete},       {"DOWN", XK_Down},
    {"END", XK_End},             {"ENTER", XK_Return},     {"ESC", XK_Escape},
    {"ESCAPE", XK_Escape},       {"HELP", XK_Help},        {"HOME", XK_Home},
    {"INSERT", XK_Insert},       {"INS", XK_Insert},       {"LEFT", XK_Left},
    {"NUMLOCK", XK_Num_Lock},    {"PGDN", XK_Page_Down},   {"PGUP", XK_Page_Up},
    {"PRTSC", XK_Print},         {"RIGHT", XK_Right},      {"SCROLLLOCK", XK_Scroll_Lock},
    {"TAB", XK_Tab},             {"UP", XK_Up},
};

// Only ASCII letters change; the bytes of UTF-8 characters pass through untouched.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::optional<std::uint32_t> NamedKeysym(const std::string& name) {
    std::string up = Upper(name);
    for (const NamedKey& k : kNamedKeys)
        if (up == k.name) return k.keysym;
    // Function keys F1 to F16: "F12" gives n = 12 and XK_F1 + 11, while "F0", "F17" or "FX" give
    // nullopt.
    if (up.size() >= 2 && up.size() <= 3 && up[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < up.size(); ++i) {
            if (up[i] < '0' || up[i] > '9') return std::nullopt;
            n = n * 10 + (up[i] - '0');
        }
        if (n >= 1 && n <= 16) return std::uint32_t(XK_F1 + n - 1);
    }
    return std::nullopt;
}

std::uint32_t KeysymForCodePoint(std::uint32_t cp) {
    if (cp == '\t') return XK_Tab;
    if (cp == '\r' || cp == '\n') return XK_Return;
    // Printable ASCII and Latin-1 keysyms equal their code point ('é', U+00E9, is 0xE9); others
    // are offset, so '€', U+20AC, becomes 0x010020AC.
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    return 0x01000000u | cp;
}

// One UTF-8 character at s[i]; advances i.
std::optional<std::uint32_t> DecodeUtf8(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow: 0xC3 has top bits 110, so one.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) return std::nullopt;
    // 0x3F >> extra keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes.
    std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // A sequence cut off by the string's end fails; i only advances on success.
        if (i + size_t(k) >= s.size()) return std::nullopt;
        auto c = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (0xC0 0x80 decodes to 0, below 0x80), values past Unicode and
    // surrogates.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') return std::nullopt;
    if (cp == 0x7F) return std::nullopt;
    i += size_t(extra) + 1;
    return cp;
}

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    // `held` is the modifiers of the enclosing groups and `pending` those typed since the last
    // key. It ends true at ')' only inside a group, and at the end only at top level with no
    // modifier left dangling.
    bool ParseSequence(unsigned held, bool inGroup, std::vector<KeyStroke>& out) {
        unsigned pending = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '+' || c == '^' || c == '%') {
                pending |= c == '+' ? ModShift : c == '^' ? ModCtrl : ModAlt;
                ++i_;
                continue;
            }
            if (c == ')') {
                if (!inGroup || pending) return false;
                ++i_;
                return true;
            }
            if (c == '(') {
                ++i_;
                if (!ParseSequence(held | pending, true, out)) return false;
            } else if (c == '{') {
                if (!ParseBraces(held | pending, out)) return false;
            } else if (c == '}') {
                return false;
            } else if (c == '~') {
                out.push_back({XK_Return, held | pending});
                ++i_;
            } else {
                auto cp = DecodeUtf8(s_, i_);
                if (!cp) return false;
                out.push_back({KeysymForCodePoint(*cp), held | pending});
            }
            // Cleared after each key or group, so "+ab" shifts only the a.
            pending = 0;
        }
        return !inGroup && !pending;
    }

private:
    // At '{': "{NAME}", "{NAME n}", "{c}" or "{c n}", where c may itself be '}'.
    bool ParseBraces(unsigned mods, std::vector<KeyStroke>& out) {
        size_t start = i_ + 1;
        // For "{}}" the body starts at a '}', so the search begins after it and that '}' becomes
        // the character.
        size_t close = s_.find('}', start + 1); // "{}}": the first '}' is the character
        if (start < s_.size() && s_[start] != '}') close = s_.find('}', start);
        if (close == std::string::npos || close == start) return false;
        std::string body = s_.substr(start, close - start);
        i_ = close + 1;

        int count = 1;
        size_t blank = body.rfind(' ');
        // A blank at position 0 is the character itself, so "{ }" types a space. A later blank
        // must be followed by one to four digits: "{DOWN 3}" gives three Down strokes, and "{a 0}"
        // gives none.
        if (blank != std::string::npos && blank > 0) {
            std::string digits = body.substr(blank + 1);
            if (digits.empty() || digits.size() > 4) return false;
            for (char d : digits)
                if (d < '0' || d > '9') return false;
            count = std::atoi(digits.c_str());
            body = body.substr(0, blank);
        }

        std::uint32_t keysym = 0;
        size_t j = 0;
        if (auto named = NamedKeysym(body)) {
            keysym = *named;
        } else if (auto cp = DecodeUtf8(body, j); cp && j == body.size()) {
            keysym = KeysymForCodePoint(*cp);
        } else {
            return false;
        }
        for (int k = 0; k < count; ++k) out.push_back({keysym, mods});
        return true;
    }

    const std::string& s_;
    size_t i_ = 0;
};

} // namespace

std::optional<std::vector<KeyStroke>> ParseKeyString(const std::string& keys) {
    std::vector<KeyStroke> out;
    Parser parser(keys);
    if (!parser.ParseSequence(0, false, out)) return std::nullopt;
    return out;
}

} // namespace platform::keys
