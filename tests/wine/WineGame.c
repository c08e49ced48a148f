/* The stand-in game as a Windows program, for whole searches under Wine.
 *
 * Built as Civ3Conquests.exe and placed in a game folder inside a Wine prefix, it plays
 * Conquests the way the native stand-in (tests/e2e/standin) does: a top-level window titled
 * "Civilization III: Conquests" that answers the keys a search types, writes the autosave and
 * the saves it is asked for, ends through its exit dialog and is started again by Terravane's
 * restart. Being a real Win32 program, it gets its keys through Wine's window activation and
 * keyboard handling, which is what the search under Wine checks.
 *
 * It takes no arguments (the restart starts it without any). Its own folder is the game
 * folder, which holds:
 *   conquests.ini       the game's INI, section "Conquests": "Top Menu", "PlayIntro"
 *   standin.ini         section "Standin": "Saves", the folder of saves to hand out, and
 *                       "Log", the log file (both Windows paths, e.g. Z:\tmp\...)
 *   Saves, Saves\Auto   the save and autosave folders
 *   standin-game.state  the count of saves handed out and how the last run ended
 *
 * States and keys are those of the native stand-in's Conquests edition: in-game ("^+Q" quit
 * dialog, "{ESC}" exit dialog, "^s" save dialog), the quit and exit dialogs (No/Yes, Down/Up,
 * Enter), the save dialog (typed characters form the name, Enter writes the current world's
 * save into Saves), the intro (at a program start unless PlayIntro is 0), the main menu
 * (Tutorial, New Game, Quick Start, Civ Content, Load Game; the cursor starts at "Top Menu"),
 * the set-up dialogs and the generated world (Enter writes "Conquests Autosave 4000 BC.SAV").
 * The saves are handed out in name order, repeating; the count goes on across a restart.
 *
 * The log gets one line per event, flushed at once, in the native stand-in's words:
 *   ready | key MODS NAME | char TEXT | focus in | focus out | state ... | top-menu N |
 *   wrong-entry N CAPTION | world NAME | world none | autosave PATH | save PATH | save none |
 *   ... failed PATH | exit
 * "key" is every WM_KEYDOWN and WM_SYSKEYDOWN: MODS is "-" or ctrl, alt, shift joined by "+"
 * (the modifiers held besides the key itself), NAME the key's X name with Shift applied (Q, q,
 * period, Return, Down, Escape, Control_L, Shift_R), so that the keys an X server was sent can
 * be compared line by line with those the program received; keys outside that small set are
 * "vkXX". "char" is every WM_CHAR, a control character as U+XXXX. */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define TITLE L"Civilization III: Conquests"
#define SECTION L"Conquests"
#define AUTOSAVE L"Conquests Autosave 4000 BC.SAV"
#define MAX_SAVES 256
#define MAX_SAVE_BYTES (256u << 20)

enum State { IN_GAME, QUIT_DIALOG, EXIT_DIALOG, SAVE_DIALOG, INTRO, MAIN_MENU, SETUP_DIALOG, WORLD_GENERATED };
enum Entry { TUTORIAL, NEW_GAME, QUICK_START, CIV_CONTENT, LOAD_GAME, ENTRIES };
static const char* const kCaptions[ENTRIES] = {"Tutorial", "New Game", "Quick Start", "Civ Content", "Load Game"};

static FILE* g_log;
static wchar_t g_dir[MAX_PATH];       /* the game folder, with a trailing backslash */
static wchar_t g_ini[MAX_PATH];
static wchar_t g_stateFile[MAX_PATH];
static wchar_t g_saves[MAX_SAVES][MAX_PATH];
static int g_saveCount;
static unsigned long long g_handedOut;
static enum State g_state = IN_GAME;
static int g_cursor, g_choice, g_setupDialog, g_setupDialogs;
static wchar_t g_fileName[MAX_PATH];
static char* g_world; /* the current world's save bytes; NULL when there is none */
static DWORD g_worldSize;
static char g_shown[64]; /* what the window shows: the state */

static void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(g_log, format, args);
    va_end(args);
    fputc('\n', g_log);
    fflush(g_log);
}

/* A wide string as UTF-8 for the log. */
static const char* Utf8(const wchar_t* text) {
    static char out[4 * MAX_PATH];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL)) strcpy(out, "?");
    return out;
}

static int Join(wchar_t* out, size_t size, const wchar_t* a, const wchar_t* b) {
    return _snwprintf(out, size, L"%ls%ls", a, b) > 0 && wcslen(a) + wcslen(b) < size;
}

static int CompareNames(const void* a, const void* b) { return wcscmp((const wchar_t*)a, (const wchar_t*)b); }

/* The regular files of the saves folder, in name order. */
static int ListSaves(const wchar_t* folder) {
    wchar_t mask[MAX_PATH];
    if (!Join(mask, MAX_PATH, folder, L"\\*")) return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(mask, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        if (g_saveCount == MAX_SAVES) break;
        wchar_t* path = g_saves[g_saveCount];
        if (_snwprintf(path, MAX_PATH, L"%ls\\%ls", folder, found.cFileName) <= 0) continue;
        path[MAX_PATH - 1] = 0;
        ++g_saveCount;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    qsort(g_saves, (size_t)g_saveCount, sizeof g_saves[0], CompareNames);
    return 1;
}

/* Reads a whole file; NULL when it cannot, or when it is implausibly large for a save. */
static char* ReadAll(const wchar_t* path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return NULL;
    LARGE_INTEGER length;
    char* bytes = NULL;
    DWORD got = 0;
    if (GetFileSizeEx(file, &length) && length.QuadPart <= MAX_SAVE_BYTES &&
        (bytes = malloc((size_t)length.QuadPart + 1)) != NULL &&
        (!ReadFile(file, bytes, (DWORD)length.QuadPart, &got, NULL) || got != (DWORD)length.QuadPart)) {
        free(bytes);
        bytes = NULL;
    }
    CloseHandle(file);
    *size = got;
    return bytes;
}

/* Writes under a scratch name in the game folder and moves it into place, so that a reader
 * never sees half a file; the file gets the current time. */
static int WriteReplacing(const wchar_t* path, const char* bytes, DWORD size) {
    wchar_t scratch[MAX_PATH];
    if (!Join(scratch, MAX_PATH, g_dir, L".standin-write.part")) return 0;
    HANDLE file = CreateFileW(scratch, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes, size, &written, NULL) && written == size;
    CloseHandle(file);
    if (ok && MoveFileExW(scratch, path, MOVEFILE_REPLACE_EXISTING)) return 1;
    DeleteFileW(scratch);
    return 0;
}

static void WriteState(int startAtMenu) {
    char text[64];
    const int n = snprintf(text, sizeof text, "worlds %llu\nstart %s\n", g_handedOut, startAtMenu ? "menu" : "game");
    WriteReplacing(g_stateFile, text, (DWORD)n);
}

static void Enter(enum State s) {
    g_state = s;
    const char* yesNo = g_choice ? "yes" : "no";
    switch (s) {
    case IN_GAME: snprintf(g_shown, sizeof g_shown, "state in-game"); break;
    case QUIT_DIALOG: snprintf(g_shown, sizeof g_shown, "state quit-dialog %s", yesNo); break;
    case EXIT_DIALOG: snprintf(g_shown, sizeof g_shown, "state exit-dialog %s", yesNo); break;
    case SAVE_DIALOG: snprintf(g_shown, sizeof g_shown, "state save-dialog"); break;
    case INTRO: snprintf(g_shown, sizeof g_shown, "state intro"); break;
    case MAIN_MENU: snprintf(g_shown, sizeof g_shown, "state main-menu %d", g_cursor); break;
    case SETUP_DIALOG: snprintf(g_shown, sizeof g_shown, "state setup-dialog %d", g_setupDialog); break;
    case WORLD_GENERATED: snprintf(g_shown, sizeof g_shown, "state world-generated"); break;
    }
    Log("%s", g_shown);
}

/* Writes the current world's save to `path` and logs it under `what`. */
static void WriteWorld(const char* what, const wchar_t* path) {
    if (!g_world) Log("%s none", what);
    else if (WriteReplacing(path, g_world, g_worldSize)) Log("%s %s", what, Utf8(path));
    else Log("%s failed %s", what, Utf8(path));
}

static void GenerateWorld(void) {
    free(g_world);
    g_world = NULL;
    if (g_saveCount == 0) {
        Log("world none");
    } else {
        const wchar_t* save = g_saves[g_handedOut % (unsigned long long)g_saveCount];
        ++g_handedOut;
        WriteState(0);
        g_world = ReadAll(save, &g_worldSize);
        if (g_world) Log("world %s", Utf8(wcsrchr(save, L'\\') + 1));
        else Log("world none");
    }
    Enter(WORLD_GENERATED);
}

static void Choose(void) {
    if (g_cursor != NEW_GAME && g_cursor != QUICK_START && g_cursor != CIV_CONTENT) {
        Log("wrong-entry %d %s", g_cursor, kCaptions[g_cursor]);
        return;
    }
    wchar_t value[16];
    _snwprintf(value, 16, L"%d", g_cursor);
    if (WritePrivateProfileStringW(SECTION, L"Top Menu", value, g_ini)) Log("top-menu %d", g_cursor);
    else Log("top-menu failed %d", g_cursor);
    if (g_cursor == QUICK_START) {
        GenerateWorld();
        return;
    }
    g_setupDialogs = g_cursor == NEW_GAME ? 2 : 3;
    g_setupDialog = 1;
    Enter(SETUP_DIALOG);
}

static void SaveAs(void) {
    if (!g_fileName[0] || !wcscmp(g_fileName, L".") || !wcscmp(g_fileName, L"..") || wcspbrk(g_fileName, L"\\/:")) {
        Log("save none");
        return;
    }
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (!Join(folder, MAX_PATH, g_dir, L"Saves\\") || !Join(path, MAX_PATH, folder, g_fileName)) {
        Log("save failed %s", Utf8(g_fileName));
        return;
    }
    WriteWorld("save", path);
}

static int Held(int vk) { return GetKeyState(vk) < 0; }

/* Answers one key press; 0 when the program is to end. */
static int Key(WPARAM vk) {
    const int ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT), alt = Held(VK_MENU);
    const int plain = !ctrl && !shift && !alt;
    const int enter = plain && vk == VK_RETURN;
    switch (g_state) {
    case IN_GAME:
        if (ctrl && shift && !alt && vk == 'Q') {
            g_choice = 0;
            Enter(QUIT_DIALOG);
        } else if (plain && vk == VK_ESCAPE) {
            g_choice = 0;
            Enter(EXIT_DIALOG);
        } else if (ctrl && !shift && !alt && vk == 'S') {
            g_fileName[0] = 0;
            Enter(SAVE_DIALOG);
        }
        break;
    case QUIT_DIALOG:
    case EXIT_DIALOG:
        if (plain && (vk == VK_DOWN || vk == VK_UP)) {
            const int moved = vk == VK_DOWN;
            if (moved != g_choice) {
                g_choice = moved;
                Enter(g_state);
            }
        } else if (enter) {
            if (g_choice == 0) {
                Enter(IN_GAME);
            } else if (g_state == QUIT_DIALOG) {
                Enter(MAIN_MENU);
            } else {
                WriteState(1);
                Log("exit");
                return 0;
            }
        }
        break;
    case SAVE_DIALOG:
        if (enter) {
            SaveAs();
            Enter(IN_GAME);
        }
        break; /* the name comes from WM_CHAR */
    case INTRO:
        if (enter) Enter(MAIN_MENU);
        break;
    case MAIN_MENU:
        if (plain && (vk == VK_DOWN || vk == VK_UP)) {
            int moved = g_cursor + (vk == VK_DOWN ? 1 : -1);
            if (moved < 0) moved = 0;
            if (moved > ENTRIES - 1) moved = ENTRIES - 1;
            if (moved != g_cursor) {
                g_cursor = moved;
                Enter(MAIN_MENU);
            }
        } else if (enter) {
            Choose();
        }
        break;
    case SETUP_DIALOG:
        if (enter) {
            if (++g_setupDialog > g_setupDialogs) GenerateWorld();
            else Enter(SETUP_DIALOG);
        }
        break;
    case WORLD_GENERATED:
        if (enter) {
            wchar_t path[MAX_PATH];
            Enter(IN_GAME);
            if (Join(path, MAX_PATH, g_dir, L"Saves\\Auto\\" AUTOSAVE)) WriteWorld("autosave", path);
            else Log("autosave failed");
        }
        break;
    }
    return 1;
}

/* The key's X name, as an X server names the key that typed it (see the head comment). */
static void KeyName(WPARAM vk, LPARAM lParam, char* out, size_t size) {
    const int extended = (lParam >> 24) & 1; /* the right Control and Alt keys */
    if (vk >= 'A' && vk <= 'Z') snprintf(out, size, "%c", (char)(Held(VK_SHIFT) ? vk : vk - 'A' + 'a'));
    else if (vk >= '0' && vk <= '9' && !Held(VK_SHIFT)) snprintf(out, size, "%c", (char)vk);
    else if (vk == VK_SHIFT) snprintf(out, size, "%s", Held(VK_RSHIFT) && !Held(VK_LSHIFT) ? "Shift_R" : "Shift_L");
    else if (vk == VK_CONTROL) snprintf(out, size, "%s", extended ? "Control_R" : "Control_L");
    else if (vk == VK_MENU) snprintf(out, size, "%s", extended ? "Alt_R" : "Alt_L");
    else if (vk == VK_OEM_PERIOD && !Held(VK_SHIFT)) snprintf(out, size, "period");
    else {
        const char* name = NULL;
        switch (vk) {
        case VK_RETURN: name = "Return"; break;
        case VK_ESCAPE: name = "Escape"; break;
        case VK_TAB: name = "Tab"; break;
        case VK_BACK: name = "BackSpace"; break;
        case VK_SPACE: name = "space"; break;
        case VK_UP: name = "Up"; break;
        case VK_DOWN: name = "Down"; break;
        case VK_LEFT: name = "Left"; break;
        case VK_RIGHT: name = "Right"; break;
        }
        if (name) snprintf(out, size, "%s", name);
        else snprintf(out, size, "vk%02X", (unsigned)vk);
    }
}

static void LogKey(WPARAM vk, LPARAM lParam) {
    char name[32], mods[32] = "";
    KeyName(vk, lParam, name, sizeof name);
    if (Held(VK_CONTROL) && vk != VK_CONTROL) strcat(mods, "ctrl");
    if (Held(VK_MENU) && vk != VK_MENU) strcat(mods, mods[0] ? "+alt" : "alt");
    if (Held(VK_SHIFT) && vk != VK_SHIFT) strcat(mods, mods[0] ? "+shift" : "shift");
    Log("key %s %s", mods[0] ? mods : "-", name);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        LogKey(wParam, lParam);
        if (!Key(wParam)) DestroyWindow(window);
        else InvalidateRect(window, NULL, TRUE);
        return 0;
    case WM_CHAR: {
        const wchar_t c[2] = {(wchar_t)wParam, 0};
        if (wParam < 0x20) Log("char U+%04X", (unsigned)wParam);
        else Log("char %s", Utf8(c));
        const size_t length = wcslen(g_fileName);
        if (g_state == SAVE_DIALOG && wParam >= 0x20 && length + 1 < MAX_PATH) {
            g_fileName[length] = (wchar_t)wParam;
            g_fileName[length + 1] = 0;
        }
        return 0;
    }
    case WM_SETFOCUS: Log("focus in"); return 0;
    case WM_KILLFOCUS: Log("focus out"); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextA(dc, g_shown, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)previous, (void)commandLine, (void)show;
    DWORD length = GetModuleFileNameW(NULL, g_dir, MAX_PATH);
    wchar_t* slash = length && length < MAX_PATH ? wcsrchr(g_dir, L'\\') : NULL;
    if (!slash) return 2;
    slash[1] = 0;

    wchar_t config[MAX_PATH], saves[MAX_PATH], logPath[MAX_PATH];
    if (!Join(config, MAX_PATH, g_dir, L"standin.ini") || !Join(g_ini, MAX_PATH, g_dir, L"conquests.ini") ||
        !Join(g_stateFile, MAX_PATH, g_dir, L"standin-game.state"))
        return 2;
    GetPrivateProfileStringW(L"Standin", L"Saves", L"", saves, MAX_PATH, config);
    GetPrivateProfileStringW(L"Standin", L"Log", L"", logPath, MAX_PATH, config);
    if (!saves[0] || !logPath[0]) return 2;
    g_log = _wfopen(logPath, L"ab");
    if (!g_log) return 1;
    if (!ListSaves(saves)) {
        Log("cannot list %s", Utf8(saves));
        return 2;
    }

    g_cursor = (int)GetPrivateProfileIntW(SECTION, L"Top Menu", 0, g_ini);
    if (g_cursor < 0) g_cursor = 0;
    if (g_cursor > ENTRIES - 1) g_cursor = ENTRIES - 1;
    int programStart = 0;
    FILE* state = _wfopen(g_stateFile, L"rb");
    if (state) {
        char key[32], value[32];
        while (fscanf(state, "%31s %31s", key, value) == 2) {
            if (!strcmp(key, "worlds")) g_handedOut = strtoull(value, NULL, 10);
            else if (!strcmp(key, "start")) programStart = !strcmp(value, "menu");
        }
        fclose(state);
    }
    if (programStart) {
        WriteState(0);
        Enter(GetPrivateProfileIntW(SECTION, L"PlayIntro", 1, g_ini) != 0 ? INTRO : MAIN_MENU);
    } else {
        Enter(IN_GAME); /* started into the player's running game */
    }

    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(0x60, 0x40, 0x20));
    windowClass.lpszClassName = L"TerravaneWineStandin";
    HWND window = NULL;
    if (RegisterClassW(&windowClass))
        window = CreateWindowExW(0, windowClass.lpszClassName, TITLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768,
                                 NULL, NULL, instance, NULL);
    if (!window) {
        Log("no window: error %lu", GetLastError());
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Log("ready");

    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    fclose(g_log);
    return 0;
}
