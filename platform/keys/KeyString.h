#pragma once
// The key-string notation of the key-sending routines: "^" Ctrl, "+" Shift, "%" Alt for the
// next key or the next parenthesised group, "~" Enter, "{NAME}" or "{NAME n}" for named keys
// (DOWN, ESC, F1 ...) and repeats, "{c}" for a character that is otherwise special ("{+}",
// "{{}"), every other character for itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::keys {

enum Modifier : unsigned { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct KeyStroke {
    std::uint32_t keysym = 0; // X keysym: named keys, Latin-1 characters, or 0x1000000 + code point
    unsigned modifiers = 0;   // Modifier bits held around the key
    bool operator==(const KeyStroke&) const = default;
};

// nullopt for a malformed string (unbalanced braces or parentheses, unknown names, a modifier
// with nothing after it, invalid UTF-8); nothing is typed then.
std::optional<std::vector<KeyStroke>> ParseKeyString(const std::string& keys);

} // namespace platform::keys
