#pragma once
// Starting programs from a Windows-style command line, and binding shared libraries by their
// Windows names. A command line is split into arguments here and never handed to a shell, so
// nothing in it can run a second command.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

// The Windows show states. X11 programs choose their own first window state, so the value is
// accepted for the callers' sake and does not change how the program is started.
enum class ShowState { Hide = 0, Normal = 1, Minimized = 2, Maximized = 3 };

// Windows rules: blanks and tabs separate arguments; double quotes group; backslashes escape a
// quote only right before one (2n backslashes + quote give n backslashes and a group edge,
// 2n+1 give n backslashes and a literal quote); "" inside a group is a literal quote. The
// program name (first argument) knows no escapes: it runs to the next blank, or to the closing
// quote when it starts with one.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts the program and returns without waiting for it. The program is looked up, when its
// name has no folder, beside the running program, then in `currentDir`, then along PATH; a
// name ending in ".exe" also finds the native program without the extension, and names match
// ignoring case when no exact match exists. A Windows program (a file beginning "MZ") is run
// through the Wine set with SetWineRuntime, else through wine when wine is on PATH.
// `currentDir` empty keeps this process's current folder. False when nothing could be started.
// `started`, when given, receives the process started (Wine's loader for a Windows program, which
// becomes that program's process); it is not this process's child.
bool StartProgram(const std::string& commandLine, ShowState show,
                  const std::string& currentDir = std::string(), int* started = nullptr);

// Whether process `pid` runs and has not ended (an ended one that nobody has reaped yet counts as
// ended).
bool ProcessRunning(int pid);

// Whether process `pid` is `ancestor` or was started by it, or by a process it started, as far as
// the processes between them still run.
bool DescendsFrom(int pid, int ancestor);

// Whether process `pid` is a Wine program: its executable is Wine's loader or preloader ("wine",
// "wine64", "wine-preloader", "wine64-preloader"), which every program Wine runs is. False for
// any other process, and when it cannot be told (no such process, another user's).
bool IsWineProgram(int pid);
// Whether a file name (no folder) is one of Wine's loader or preloader.
bool IsWineLoaderFile(const std::string& name);

// A Wine installation and the prefix (Windows drives and registry) it runs programs in.
struct WineRuntime {
    std::string wine;   // the loader program, "wine" or "wine64"
    std::string prefix; // what WINEPREFIX is set to

    bool operator==(const WineRuntime&) const = default;
};

// How much of a process's environment is read; variables beyond it count as unset.
inline constexpr std::size_t kEnvironmentReadLimit = std::size_t(1) << 20;

// The Wine that runs process `pid`, a Wine program (IsWineProgram), told from the environment
// it was started with and from its executable. The loader: the process's WINELOADER when it
// names an executable file by an absolute path; else, when the process's executable is Wine's
// preloader, the loader beside it ("wine-preloader" -> "wine", "wine64-preloader" -> "wine64"),
// or the executable itself when it is a loader; else wine on PATH. The prefix: the process's WINEPREFIX when it
// is an absolute path, else its HOME + "/.wine". None when the environment cannot be read
// (no such process, another user's), the process is not a Wine program, no loader is found, or
// neither variable is usable.
std::optional<WineRuntime> WineOfProcess(int pid);

// How much of a process's command line is read; arguments beyond it count as missing.
inline constexpr std::size_t kCommandLineReadLimit = std::size_t(1) << 16;

// The arguments of process `pid` as it shows them now (a program may rewrite them: Wine shows
// the Windows program it runs first); an argument cut by the read limit is left out. None when
// they cannot be read (no such process, another user's).
std::optional<std::vector<std::string>> CommandLineOf(int pid);

// The current folder of process `pid`; none when it cannot be read.
std::optional<std::string> CurrentFolderOf(int pid);

// Process-wide: while set, StartProgram runs Windows programs through this Wine, and every
// program it starts gets WINEPREFIX set to its prefix (and WINELOADER to the loader when that
// is an absolute path) in its environment; unset (the start), Windows programs run through
// wine on PATH, and every program gets this process's environment as it is.
void SetWineRuntime(std::optional<WineRuntime> runtime);

// "Brindlex.DLL" -> "libBrindlex.so"; a folder part is kept.
std::string NativeLibraryName(const std::string& windowsName);

// A shared library bound by its Windows name: looked up beside the running program first and,
// when no such file is there, through the dynamic loader's search.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Unloads what was loaded before.
    bool Load(const std::string& windowsName);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    // nullptr when the entry point is missing or nothing is loaded.
    void* Resolve(const std::string& entryPoint) const;
    template <typename Fn>
    Fn ResolveAs(const std::string& entryPoint) const {
        return reinterpret_cast<Fn>(Resolve(entryPoint));
    }
    const std::string& Error() const { return error_; }
    // The file name given to the loader for the last successful load.
    const std::string& LoadedName() const { return loadedName_; }

private:
    void* handle_ = nullptr;
    std::string error_;
    std::string loadedName_;
};

} // namespace platform::process
