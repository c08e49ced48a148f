// The stand-in game window.
//
//   terravane_standin_game --title TITLE --log FILE [--display :N]
//                          [--geometry X,Y,W,H] [--color RRGGBB]
//   terravane_standin_game --game-dir DIR --edition base|ptw|conquests --saves DIR --log FILE
//                          [--display :N] [--geometry X,Y,W,H] [--color RRGGBB]
//                          [--no-autosave] [--cut-saves BYTES] [--title TITLE]
//                          [--lose-keyboard-at-save MS]
//
// Opens one top-level window with the title and background colour at the given place. Without
// --game-dir it only logs what it receives. With --game-dir it plays the game: it answers the
// keys the way the game does, so that a search can run against it.
//
// The title defaults from the edition: base "Civilization III", ptw "Civilization III: Play
// the World", conquests (the default) "Civilization III: Conquests".
//
// The game folder holds the game's INI, found ignoring case: base "civilization3.ini" section
// "Civilization III", ptw "ptw.ini" section "Civ3PTW", conquests "conquests.ini" section
// "Conquests". "Saves" is the save folder, "Saves/Auto" the autosave folder.
//
// States and keys ("~" is Return; keys not listed are logged and change nothing):
//   in-game           "^+Q" -> quit-dialog; "{ESC}" -> exit-dialog; "^s" -> save-dialog.
//   quit-dialog       No and Yes, on No at first; "{DOWN}"/"{UP}" move; "~" on Yes -> main-menu,
//                     on No -> in-game.
//   exit-dialog       the same, but "~" on Yes ends the program.
//   save-dialog       typed characters form a file name; "~" writes the current world's save
//                     bytes under that name (as typed) into "Saves" -> in-game. Nothing is
//                     written without a world or with a name that is empty, ".", ".." or has
//                     a "/". With --cut-saves only the save's first BYTES bytes are written,
//                     as when the game's drive fills while it saves (autosaves stay whole).
//                     With --lose-keyboard-at-save MS "^s" opens no save dialog: another window
//                     takes the keyboard from the game then (the root window is given it), and
//                     the game takes it back only MS milliseconds later, refusing it before
//                     (logged "keyboard lost" and "focus refused"); it stays in-game.
//   intro             (Conquests, at start-up unless the INI's "PlayIntro" is 0) "~" -> main-menu.
//   main-menu         conquests: 0 "Tutorial", 1 "New Game", 2 "Quick Start", 3 "Civ Content",
//                     4 "Load Game"; base and ptw: 0 "New Game", 1 "Quick Start", 2 "Civ
//                     Content" (base: "Load Scenario"), 3 "Load Game". The cursor starts at
//                     the INI's "Top Menu" (default 0; kept within the menu) when the program
//                     starts and stays where it is from one new game to the next;
//                     "{DOWN}"/"{UP}" move it, bounded.
//                     "~" on Quick Start -> world-generated; on New Game -> two set-up dialogs;
//                     on Civ Content -> three; each of these writes the cursor back as
//                     "Top Menu". "~" on another entry is a wrong entry and changes nothing.
//   setup-dialog K    "~" passes it -> the next one, after the last -> world-generated.
//   world-generated   the next save of the list is the current world; "~" -> in-game, and the
//                     world's save is written to "Saves/Auto" under the edition's autosave
//                     name ("Conquests Autosave 4000 BC.SAV" or "Civ3 Autosave 4000 BC.SAV"),
//                     replacing the previous one, stamped with the current time; nothing with
//                     --no-autosave.
// The program starts in-game: the harness starts it into the player's running game. When it
// ended through its exit dialog, the next start is a start of the game program (as by
// "Civ3Conquests.Exe"): the intro or the main menu.
//
// The saves of --saves (regular files) are handed out in name order, repeating when they run
// out. The count handed out and how the last run ended are kept in "standin-game.state" in the
// game folder, so the order goes on across a restart. Files are written to a scratch name in
// the game folder and renamed into place, so a reader never sees half a save.
//
// The log FILE gets one line per event, flushed at once:
//   ready                 the window is shown
//   key MODS NAME         a key press; MODS is "-" or ctrl, alt, shift joined by "+"; NAME is
//                         the key's symbol name with Shift applied (Q, Down, Return, eacute)
//   focus in | focus out  the window gained or lost the keyboard
// and with --game-dir also:
//   state STATE           the state entered or changed, as named above; main-menu and
//                         setup-dialog carry the cursor or the dialog's number from 1
//                         (main-menu 2, setup-dialog 1), the quit and exit dialogs "no" or
//                         "yes" (quit-dialog yes)
//   top-menu N            N was written as "Top Menu" into the INI
//   wrong-entry N CAPTION "~" on a menu entry that starts no game
//   world NAME | world none   a world was generated from the save NAME (none: no saves)
//   autosave PATH | autosave none | autosave failed PATH
//   save PATH | save none | save failed PATH
//   keyboard lost         "^s" with --lose-keyboard-at-save: another window took the keyboard
//   exit                  the program ends through its exit dialog
// It ends when its window is closed, on SIGTERM, or through its exit dialog.
//
// Once a world is generated the window shows player 1's explored part of it as the game's map
// does, read from the save through the save library: one diamond per tile in its terrain's
// colour, rivers, resources and huts marked, the unexplored rest black; so pictures of a search
// show a map. A save the library cannot read leaves the plain background.
//
// The window takes the keyboard the way Wine's windows do: its input hint is off and it lists
// WM_TAKE_FOCUS, it sets the focus on itself only when it is sent WM_TAKE_FOCUS (with that
// message's time), and keys that reach it before then, or after it lost the focus, are not the
// game's: they are logged as "ignored MODS NAME" and change nothing. The log also says
//   focus taken           WM_TAKE_FOCUS came and the window took the focus
//   focus refused         WM_TAKE_FOCUS came while the keyboard is lost (--lose-keyboard-at-save)

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"

#include <brindlex/brindlex.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class Entry { Tutorial, NewGame, QuickStart, CivContent, LoadGame };

struct MenuEntry {
    Entry role;
    const char* caption;
};

const MenuEntry kBaseMenu[] = {{Entry::NewGame, "New Game"},
                               {Entry::QuickStart, "Quick Start"},
                               {Entry::CivContent, "Load Scenario"},
                               {Entry::LoadGame, "Load Game"}};
const MenuEntry kPtwMenu[] = {{Entry::NewGame, "New Game"},
                              {Entry::QuickStart, "Quick Start"},
                              {Entry::CivContent, "Civ Content"},
                              {Entry::LoadGame, "Load Game"}};
const MenuEntry kConquestsMenu[] = {{Entry::Tutorial, "Tutorial"},
                                    {Entry::NewGame, "New Game"},
                                    {Entry::QuickStart, "Quick Start"},
                                    {Entry::CivContent, "Civ Content"},
                                    {Entry::LoadGame, "Load Game"}};

struct Edition {
    const char* name;
    const char* title;
    const char* ini;
    const char* section;
    const char* autosave;
    const MenuEntry* menu;
    int entries;
    bool intro;
};

const Edition kEditions[] = {
    {"base", "Civilization III", "civilization3.ini", "Civilization III",
     "Civ3 Autosave 4000 BC.SAV", kBaseMenu, 4, false},
    {"ptw", "Civilization III: Play the World", "ptw.ini", "Civ3PTW",
     "Civ3 Autosave 4000 BC.SAV", kPtwMenu, 4, false},
    {"conquests", "Civilization III: Conquests", "conquests.ini", "Conquests",
     "Conquests Autosave 4000 BC.SAV", kConquestsMenu, 5, true},
};

struct Options {
    std::string title;
    std::string log;
    std::string display;
    int x = 0, y = 0, width = 640, height = 480;
    unsigned long color = 0x204060;
    std::string gameDir;
    std::string saves;
    const Edition* edition = &kEditions[2];
    bool autosave = true;
    long long cutSaves = -1; // the bytes of a save-dialog save written; -1: all
    long long loseKeyboardMs = 0; // at "^s" the keyboard is lost for as long; 0: never
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        if (key == "--no-autosave") {
            o.autosave = false;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (key == "--title") o.title = value;
        else if (key == "--log") o.log = value;
        else if (key == "--display") o.display = value;
        else if (key == "--color") o.color = std::strtoul(value.c_str(), nullptr, 16);
        else if (key == "--game-dir") o.gameDir = value;
        else if (key == "--saves") o.saves = value;
        else if (key == "--cut-saves") {
            char* end = nullptr;
            o.cutSaves = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || o.cutSaves < 0) return false;
        } else if (key == "--lose-keyboard-at-save") {
            char* end = nullptr;
            o.loseKeyboardMs = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || o.loseKeyboardMs <= 0) return false;
        }
        else if (key == "--edition") {
            auto it = std::find_if(std::begin(kEditions), std::end(kEditions),
                                   [&](const Edition& e) { return value == e.name; });
            if (it == std::end(kEditions)) return false;
            o.edition = &*it;
        } else if (key == "--geometry") {
            if (std::sscanf(value.c_str(), "%d,%d,%d,%d", &o.x, &o.y, &o.width, &o.height) != 4)
                return false;
        } else
            return false;
    }
    if (o.title.empty()) o.title = o.edition->title;
    return !o.log.empty() && o.width > 0 && o.height > 0 && o.gameDir.empty() == o.saves.empty();
}

std::string Modifiers(unsigned state) {
    std::string mods;
    auto add = [&](const char* name) { mods += mods.empty() ? name : std::string("+") + name; };
    if (state & ControlMask) add("ctrl");
    if (state & Mod1Mask) add("alt");
    if (state & ShiftMask) add("shift");
    return mods.empty() ? "-" : mods;
}

void Log(FILE* log, const std::string& line) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
}

// The text a key types into a field, as UTF-8; empty for keys that type nothing.
std::string TextOf(KeySym sym) {
    unsigned long cp = 0;
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) cp = sym;
    else if (sym >= 0x010000a0 && sym <= 0x0110ffff) cp = sym - 0x01000000;
    else return {};
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes under a scratch name in `scratchDir` (on the same file system) and renames it into
// place, replacing what was there.
bool WriteReplacing(const fs::path& path, const std::string& bytes, const fs::path& scratchDir) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path scratch = scratchDir / ".standin-write.part";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            fs::remove(scratch, ec);
            return false;
        }
    }
    fs::rename(scratch, path, ec);
    if (ec) fs::remove(scratch, ec);
    return !ec;
}

// One tile of player 1's explored map.
struct MapTile {
    int x, y; // the diamond grid's column (of the row's parity) and row
    unsigned long colour;
    bool river, hut, resource;
};

unsigned long TerrainColour(std::string_view name) {
    static const std::pair<std::string_view, unsigned long> kColours[] = {
        {"Grassland", 0x4f9a2a}, {"Plains", 0xb3a04a},    {"Desert", 0xe0cf8a}, {"Flood Plain", 0x86b43c},
        {"Tundra", 0xb8c0b0},    {"Hills", 0x8a7a3a},     {"Mountains", 0x8a8680}, {"Forest", 0x2f6a25},
        {"Jungle", 0x2f7a40},    {"Marsh", 0x4f7a5a},     {"Volcano", 0x6a3a2a}, {"Coast", 0x3f90c6},
        {"Sea", 0x2a6aa0},       {"Ocean", 0x1a4a80}};
    for (const auto& [terrain, colour] : kColours)
        if (terrain == name) return colour;
    return 0x808080;
}

// Player 1's explored tiles of the save, with the x of tiles across the map's seam moved past
// its right edge so that the explored part lies together; empty when the library cannot read it.
std::vector<MapTile> ReadExploredMap(const fs::path& save) {
    std::vector<MapTile> tiles;
    const int handle = OpenSavFile(save.c_str());
    if (handle <= 0) return tiles;
    GameInfo game;
    GetGameInfo(&game, handle);
    const int count = GetVisibleTileCount(handle, 1);
    for (int i = 0; i < count; ++i) {
        TileInfo t;
        GetTileInfo(&t, handle, 1, i);
        tiles.push_back({t.x, t.y, TerrainColour(t.terrain.name), t.river != 0, t.hut != 0, t.resource[0] != 0});
    }
    CloseSavFile(handle);
    const int width = game.width;
    const bool left = std::any_of(tiles.begin(), tiles.end(), [&](const MapTile& t) { return t.x < width / 4; });
    const bool right = std::any_of(tiles.begin(), tiles.end(), [&](const MapTile& t) { return t.x >= width * 3 / 4; });
    if (width > 0 && left && right)
        for (MapTile& t : tiles)
            if (t.x < width / 2) t.x += width;
    return tiles;
}

// Draws the tiles as diamonds, as large as fits the window up to the game's own size, centred.
void DrawMap(Display* d, Window w, GC gc, const std::vector<MapTile>& tiles, int width, int height) {
    if (tiles.empty()) return;
    XSetForeground(d, gc, 0x000000);
    XFillRectangle(d, w, gc, 0, 0, unsigned(width), unsigned(height));
    int minX = tiles[0].x, maxX = minX, minY = tiles[0].y, maxY = minY;
    for (const MapTile& t : tiles) {
        minX = std::min(minX, t.x), maxX = std::max(maxX, t.x);
        minY = std::min(minY, t.y), maxY = std::max(maxY, t.y);
    }
    // A tile is tw wide and tw / 2 high; neighbours in a row are tw apart (x steps by 2).
    int tw = 128;
    while (tw > 8 && ((maxX - minX + 2) * tw / 2 > width * 9 / 10 || (maxY - minY + 2) * tw / 4 > height * 9 / 10))
        tw -= 4;
    const int th = tw / 2;
    const int left = (width - (maxX - minX) * tw / 2) / 2, top = (height - (maxY - minY) * th / 2) / 2;
    for (const MapTile& t : tiles) {
        const short cx = short(left + (t.x - minX) * tw / 2), cy = short(top + (t.y - minY) * th / 2);
        XPoint diamond[] = {{short(cx - tw / 2), cy}, {cx, short(cy - th / 2)}, {short(cx + tw / 2), cy},
                            {cx, short(cy + th / 2)}};
        XSetForeground(d, gc, t.colour);
        XFillPolygon(d, w, gc, diamond, 4, Convex, CoordModeOrigin);
        XSetForeground(d, gc, 0x1c2a10);
        XPoint outline[] = {diamond[0], diamond[1], diamond[2], diamond[3], diamond[0]};
        XDrawLines(d, w, gc, outline, 5, CoordModeOrigin);
        if (t.river) {
            XSetForeground(d, gc, 0x60b0ff);
            XDrawLine(d, w, gc, cx - tw / 4, cy + th / 4, cx + tw / 4, cy - th / 4);
        }
        if (t.resource) {
            XSetForeground(d, gc, 0xf0e040);
            XFillArc(d, w, gc, cx - tw / 12, cy - tw / 12, unsigned(tw / 6), unsigned(tw / 6), 0, 360 * 64);
        }
        if (t.hut) {
            XSetForeground(d, gc, 0x6a4020);
            XFillRectangle(d, w, gc, cx - tw / 10, cy - th / 5, unsigned(tw / 5), unsigned(th / 3));
        }
    }
}

class Game {
public:
    Game(const Options& o, FILE* log)
        : o_(o), ed_(*o.edition), log_(log), dir_(o.gameDir),
          stateFile_(dir_ / "standin-game.state") {}

    // Reads the INI, the save list and how the last run ended, and enters the first state.
    bool Begin(std::string* error) {
        std::error_code ec;
        if (!fs::is_directory(dir_, ec)) {
            *error = "no game folder " + dir_.string();
            return false;
        }
        for (fs::directory_iterator it(o_.saves, ec), end; !ec && it != end; it.increment(ec))
            if (std::error_code kind; it->is_regular_file(kind)) saves_.push_back(it->path());
        if (ec) {
            *error = "cannot list " + o_.saves;
            return false;
        }
        std::sort(saves_.begin(), saves_.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

        ini_ = FindIni();
        platform::IniFile ini(ini_.string());
        cursor_ = std::clamp(ini.ReadInteger(ed_.section, "Top Menu", 0), 0, ed_.entries - 1);

        bool programStart = false;
        if (std::ifstream in(stateFile_); in) {
            for (std::string key, value; in >> key >> value;) {
                if (key == "worlds") handedOut_ = std::strtoull(value.c_str(), nullptr, 10);
                else if (key == "start") programStart = value == "menu";
            }
        }
        if (programStart) {
            WriteState(false);
            Enter(ed_.intro && ini.ReadInteger(ed_.section, "PlayIntro", 1) != 0 ? State::Intro
                                                                                 : State::MainMenu);
        } else {
            Enter(State::InGame);
        }
        return true;
    }

    // Answers one key press; false when the program is to end.
    bool Key(KeySym sym, unsigned state) {
        const unsigned mods = state & (ControlMask | ShiftMask | Mod1Mask);
        const bool plain = mods == 0;
        const bool enter = plain && sym == XK_Return;
        switch (state_) {
        case State::InGame:
            if (mods == (ControlMask | ShiftMask) && (sym == XK_Q || sym == XK_q)) {
                choice_ = 0;
                Enter(State::QuitDialog);
            } else if (plain && sym == XK_Escape) {
                choice_ = 0;
                Enter(State::ExitDialog);
            } else if (mods == ControlMask && sym == XK_s && o_.loseKeyboardMs > 0) {
                Log(log_, "keyboard lost");
                keyboardLost_ = true;
            } else if (mods == ControlMask && sym == XK_s) {
                fileName_.clear();
                Enter(State::SaveDialog);
            }
            break;
        case State::QuitDialog:
        case State::ExitDialog:
            if (plain && (sym == XK_Down || sym == XK_Up)) {
                int moved = sym == XK_Down ? 1 : 0;
                if (moved != choice_) {
                    choice_ = moved;
                    Enter(state_);
                }
            } else if (enter) {
                if (choice_ == 0) Enter(State::InGame);
                else if (state_ == State::QuitDialog) Enter(State::MainMenu);
                else {
                    WriteState(true);
                    Log(log_, "exit");
                    return false;
                }
            }
            break;
        case State::SaveDialog:
            if (enter) {
                SaveAs();
                Enter(State::InGame);
            } else if (!(mods & (ControlMask | Mod1Mask))) {
                fileName_ += TextOf(sym);
            }
            break;
        case State::Intro:
            if (enter) Enter(State::MainMenu);
            break;
        case State::MainMenu:
            if (plain && (sym == XK_Down || sym == XK_Up)) {
                int moved = std::clamp(cursor_ + (sym == XK_Down ? 1 : -1), 0, ed_.entries - 1);
                if (moved != cursor_) {
                    cursor_ = moved;
                    Enter(State::MainMenu);
                }
            } else if (enter) {
                Choose();
            }
            break;
        case State::SetupDialog:
            if (enter) {
                if (++setupDialog_ > setupDialogs_) GenerateWorld();
                else Enter(State::SetupDialog);
            }
            break;
        case State::WorldGenerated:
            if (enter) {
                Enter(State::InGame);
                if (o_.autosave) Write("autosave", dir_ / "Saves" / "Auto" / ed_.autosave);
            }
            break;
        }
        return true;
    }

private:
    enum class State { InGame, QuitDialog, ExitDialog, SaveDialog, Intro, MainMenu, SetupDialog,
                       WorldGenerated };

    void Enter(State s) {
        state_ = s;
        const char* yesNo = choice_ ? "yes" : "no";
        switch (s) {
        case State::InGame: Log(log_, "state in-game"); break;
        case State::QuitDialog: Log(log_, std::string("state quit-dialog ") + yesNo); break;
        case State::ExitDialog: Log(log_, std::string("state exit-dialog ") + yesNo); break;
        case State::SaveDialog: Log(log_, "state save-dialog"); break;
        case State::Intro: Log(log_, "state intro"); break;
        case State::MainMenu: Log(log_, "state main-menu " + std::to_string(cursor_)); break;
        case State::SetupDialog:
            Log(log_, "state setup-dialog " + std::to_string(setupDialog_));
            break;
        case State::WorldGenerated: Log(log_, "state world-generated"); break;
        }
    }

    // The edition's INI in the game folder whatever the case of its name; the name as the
    // game writes it when there is none.
    fs::path FindIni() const { return platform::fs::FindIgnoringCase((dir_ / ed_.ini).string()); }

    void Choose() {
        const MenuEntry& entry = ed_.menu[cursor_];
        if (entry.role != Entry::QuickStart && entry.role != Entry::NewGame &&
            entry.role != Entry::CivContent) {
            Log(log_, "wrong-entry " + std::to_string(cursor_) + " " + entry.caption);
            return;
        }
        try {
            platform::IniFile(ini_.string()).WriteInteger(ed_.section, "Top Menu", cursor_);
            Log(log_, "top-menu " + std::to_string(cursor_));
        } catch (const platform::IniFileError&) {
            Log(log_, "top-menu failed " + std::to_string(cursor_));
        }
        if (entry.role == Entry::QuickStart) {
            GenerateWorld();
            return;
        }
        setupDialogs_ = entry.role == Entry::NewGame ? 2 : 3;
        setupDialog_ = 1;
        Enter(State::SetupDialog);
    }

    void GenerateWorld() {
        world_.reset();
        map_.clear();
        mapChanged_ = true;
        if (saves_.empty()) {
            Log(log_, "world none");
        } else {
            const fs::path& save = saves_[handedOut_ % saves_.size()];
            ++handedOut_;
            WriteState(false);
            world_ = ReadBytes(save);
            Log(log_, world_ ? "world " + save.filename().string() : "world none");
            if (world_) map_ = ReadExploredMap(save);
        }
        Enter(State::WorldGenerated);
    }

    void SaveAs() {
        if (fileName_.empty() || fileName_ == "." || fileName_ == ".." ||
            fileName_.find('/') != std::string::npos) {
            Log(log_, "save none");
            return;
        }
        Write("save", dir_ / "Saves" / fileName_, o_.cutSaves);
    }

    // Writes the current world's save to `path` (its first `bytes`, when not -1); logs it under
    // `what`.
    void Write(const char* what, const fs::path& path, long long bytes = -1) {
        const std::string tag = what;
        if (!world_) Log(log_, tag + " none");
        else if (WriteReplacing(path, bytes < 0 ? *world_ : world_->substr(0, std::size_t(bytes)), dir_))
            Log(log_, tag + " " + path.string());
        else Log(log_, tag + " failed " + path.string());
    }

    void WriteState(bool startAtMenu) {
        WriteReplacing(stateFile_,
                       "worlds " + std::to_string(handedOut_) + "\nstart " +
                           (startAtMenu ? "menu" : "game") + "\n",
                       dir_);
    }

public:
    // The explored map of the current world, and whether it changed since last asked.
    const std::vector<MapTile>& Map() const { return map_; }
    bool TakeMapChanged() { return std::exchange(mapChanged_, false); }
    // Whether another window is to take the keyboard from the game now.
    bool TakeKeyboardLost() { return std::exchange(keyboardLost_, false); }

private:
    const Options& o_;
    const Edition& ed_;
    FILE* log_;
    fs::path dir_;
    fs::path stateFile_;
    fs::path ini_;
    std::vector<fs::path> saves_;
    unsigned long long handedOut_ = 0;
    State state_ = State::InGame;
    int cursor_ = 0;        // main-menu entry
    int choice_ = 0;        // quit or exit dialog: 0 No, 1 Yes
    int setupDialog_ = 0;   // from 1
    int setupDialogs_ = 0;
    std::string fileName_;  // typed into the save dialog
    std::optional<std::string> world_;
    std::vector<MapTile> map_;
    bool mapChanged_ = false;
    bool keyboardLost_ = false;
};

// Taking the focus fails when the window was hidden meanwhile or the time is older than the
// last focus change; the window then simply has no keyboard, as Wine's. Other errors end it.
int OnXError(Display* d, XErrorEvent* e) {
    if (e->request_code == X_SetInputFocus) return 0;
    char text[256];
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "terravane_standin_game: X error %s (request %d)\n", text, e->request_code);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s --title TITLE --log FILE [--display :N] [--geometry X,Y,W,H] "
                     "[--color RRGGBB]\n"
                     "       %s --game-dir DIR --edition base|ptw|conquests --saves DIR --log FILE "
                     "[--display :N] [--geometry X,Y,W,H] [--color RRGGBB] [--no-autosave] "
                     "[--cut-saves BYTES] [--title TITLE] [--lose-keyboard-at-save MS]\n",
                     argv[0], argv[0]);
        return 2;
    }
    FILE* log = std::fopen(o.log.c_str(), "a");
    if (!log) return 1;
    std::optional<Game> game;
    if (!o.gameDir.empty()) {
        game.emplace(o, log);
        std::string error;
        if (!game->Begin(&error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 2;
        }
    }
    Display* d = XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str());
    if (!d) return 1;
    XSetErrorHandler(OnXError);

    int screen = DefaultScreen(d);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = o.color; // a 24-bit true-colour screen takes it as RGB
    attrs.event_mask = KeyPressMask | FocusChangeMask | StructureNotifyMask | ExposureMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), o.x, o.y, unsigned(o.width),
                             unsigned(o.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);

    XStoreName(d, w, o.title.c_str());
    const long pid = long(getpid()); // as the game's window says whose it is
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(o.title.data()),
                    int(o.title.size()));
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = o.x, hints.y = o.y, hints.width = o.width, hints.height = o.height;
    XSetWMNormalHints(d, w, &hints);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = False; // the window manager never gives it the focus: it takes it itself
    XSetWMHints(d, w, &wm);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom takeFocus = XInternAtom(d, "WM_TAKE_FOCUS", False);
    Atom protocols[] = {deleteWindow, takeFocus};
    XSetWMProtocols(d, w, protocols, 2);
    XMapRaised(d, w);

    GC gc = XCreateGC(d, w, 0, nullptr);
    int width = o.width, height = o.height;
    bool shown = false;
    bool active = false; // took the focus on WM_TAKE_FOCUS and has not lost it since
    // Until then the game does not take the keyboard back (--lose-keyboard-at-save).
    std::chrono::steady_clock::time_point refuseFocusUntil{};
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        switch (ev.type) {
        case MapNotify:
            if (!shown) std::fprintf(log, "ready\n");
            shown = true;
            break;
        case ConfigureNotify:
            width = ev.xconfigure.width, height = ev.xconfigure.height;
            break;
        case Expose:
            if (game && ev.xexpose.count == 0) DrawMap(d, w, gc, game->Map(), width, height);
            break;
        case MappingNotify:
            // Key senders bind missing characters to spare keys; read the new map.
            XRefreshKeyboardMapping(&ev.xmapping);
            break;
        case KeyPress: {
            KeySym sym = NoSymbol;
            char text[32];
            XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
            const char* name = XKeysymToString(sym);
            std::fprintf(log, "%s %s %s\n", active ? "key" : "ignored",
                         Modifiers(ev.xkey.state).c_str(), name ? name : "NoSymbol");
            if (active && game && !game->Key(sym, ev.xkey.state)) {
                XCloseDisplay(d);
                std::fclose(log);
                return 0;
            }
            if (game && game->TakeMapChanged()) XClearArea(d, w, 0, 0, 0, 0, True);
            if (game && game->TakeKeyboardLost()) {
                XSetInputFocus(d, RootWindow(d, screen), RevertToPointerRoot, CurrentTime);
                active = false;
                refuseFocusUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.loseKeyboardMs);
            }
            break;
        }
        case FocusIn:
            std::fprintf(log, "focus in\n");
            break;
        case FocusOut:
            std::fprintf(log, "focus out\n");
            // A grab, a move inside the window or the pointer's share of a focus change leaves
            // it active.
            if (ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
                ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
                active = false;
            break;
        case ClientMessage:
            if (Atom(ev.xclient.data.l[0]) == takeFocus && std::chrono::steady_clock::now() < refuseFocusUntil) {
                std::fprintf(log, "focus refused\n");
            } else if (Atom(ev.xclient.data.l[0]) == takeFocus) {
                XSetInputFocus(d, w, RevertToParent, Time(ev.xclient.data.l[1]));
                active = true;
                std::fprintf(log, "focus taken\n");
            } else if (Atom(ev.xclient.data.l[0]) == deleteWindow) {
                XCloseDisplay(d);
                std::fclose(log);
                return 0;
            }
            break;
        default:
            break;
        }
        std::fflush(log);
    }
}
