#include "platform/process/Process.h"

#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutableFile(const std::string& path) {
    return IsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The file in `dir` that the Windows name stands for.
std::optional<std::string> FindInDir(const std::string& dir, const std::string& name) {
    std::vector<std::string> candidates{name};
    if (EndsWithNoCase(name, ".exe") && name.size() > 4)
        candidates.push_back(name.substr(0, name.size() - 4));
    for (const auto& c : candidates)
        if (IsRegularFile(Join(dir, c))) return Join(dir, c);
    for (const auto& c : candidates) {
        std::string found = fs::FindIgnoringCase(Join(dir, c));
        if (IsRegularFile(found)) return found;
    }
    return std::nullopt;
}

std::vector<std::string> PathFolders() {
    std::vector<std::string> dirs;
    const char* path = getenv("PATH");
    if (!path) return dirs;
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        if (colon > start) dirs.push_back(all.substr(start, colon - start));
        start = colon + 1;
    }
    return dirs;
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& currentDir) {
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = name.substr(0, slash + 1);
        if (dir[0] != '/' && !currentDir.empty()) dir = Join(currentDir, dir);
        return FindInDir(dir, name.substr(slash + 1));
    }
    std::vector<std::string> dirs{fs::ProgramDir(), currentDir.empty() ? "." : currentDir};
    for (auto& d : PathFolders()) dirs.push_back(std::move(d));
    for (const auto& d : dirs)
        if (auto found = FindInDir(d, name)) return found;
    return std::nullopt;
}

bool IsWindowsProgram(const std::string& path) {
    fs::RegularFile file(path);
    char magic[2] = {};
    return file.Read(magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<std::string> FindWine() {
    for (const auto& d : PathFolders()) {
        std::string p = Join(d, "wine");
        if (IsExecutableFile(p)) return p;
    }
    return std::nullopt;
}

std::mutex g_wineMutex;
std::optional<WineRuntime> g_wine;

std::optional<WineRuntime> CurrentWine() {
    std::lock_guard lock(g_wineMutex);
    return g_wine;
}

// The NUL-separated entries of /proc/<pid>/<name> as far as `limit` bytes hold them: an entry
// cut by the limit is dropped rather than taken shortened.
std::optional<std::vector<std::string>> ProcEntries(int pid, const char* name, size_t limit) {
    if (pid <= 0) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    if (failed) return std::nullopt;
    if (got > limit) {
        got = limit;
        if (bytes[got - 1] != '\0') got = bytes.rfind('\0', got - 1) + 1; // npos + 1 == 0
    }
    bytes.resize(got);

    std::vector<std::string> entries;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        entries.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The variables a process was started with (the first of each name).
std::optional<std::map<std::string, std::string>> EnvironmentOf(int pid) {
    auto entries = ProcEntries(pid, "environ", kEnvironmentReadLimit);
    if (!entries) return std::nullopt;
    std::map<std::string, std::string> vars;
    for (const std::string& entry : *entries) {
        size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0) vars.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return vars;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the link /proc/<pid>/<name> leads.
std::optional<std::string> ProcLink(int pid, const char* name) {
    if (pid <= 0) return std::nullopt;
    const std::string link = "/proc/" + std::to_string(pid) + "/" + name;
    char target[PATH_MAX];
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target) return std::nullopt;
    return std::string(target, size_t(n));
}

// The executable process `pid` runs.
std::optional<std::string> ExecutableOf(int pid) { return ProcLink(pid, "exe"); }

bool IsWineLoaderName(const std::string& name) { return name == "wine" || name == "wine64"; }
bool IsWinePreloaderName(const std::string& name) { return name == "wine-preloader" || name == "wine64-preloader"; }

// The Wine loader that belongs to the process's executable, when that is Wine's.
std::optional<std::string> LoaderOfExecutable(int pid) {
    const auto exe = ExecutableOf(pid);
    if (!exe) return std::nullopt;
    const std::string name = BaseName(*exe);
    const std::string dir = exe->substr(0, exe->size() - name.size());
    std::string loader;
    if (IsWinePreloaderName(name))
        loader = dir + name.substr(0, name.size() - std::string("-preloader").size());
    else if (IsWineLoaderName(name))
        loader = *exe;
    else
        return std::nullopt;
    if (!IsExecutableFile(loader)) return std::nullopt;
    return loader;
}

// The state letter and the parent of process `pid`, from the line the kernel gives; the name in
// it may hold blanks and parentheses, so the fields are counted after its last ')'.
struct ProcessStatus {
    char state = 0;
    int parent = 0;
};

std::optional<ProcessStatus> StatusOf(int pid) {
    if (pid <= 0) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do {
        n = read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return std::nullopt;
    const std::string line(buffer, size_t(n));
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) return std::nullopt;
    ProcessStatus status;
    status.state = line[close + 2];
    const char* parent = line.c_str() + close + 4;
    char* end = nullptr;
    const long value = std::strtol(parent, &end, 10);
    if (end == parent || value < 0 || value > INT_MAX) return std::nullopt;
    status.parent = int(value);
    return status;
}

// What the processes of a start tell through their pipe: the process started, or why it could
// not be. Each record is written whole (it is smaller than a pipe's atomic write).
struct SpawnReport {
    int started; // the process started; 0 in a report of a failure
    int error;   // errno of the failure; 0 in a report of the process
};

// Starts argv[0] detached from this process (its parent becomes init, so nothing has to wait
// for it). Only async-signal-safe calls run between fork and exec. `env`, when given, replaces
// this process's environment. `started` receives the process started.
bool Spawn(const std::vector<std::string>& args, const std::string& currentDir,
           const std::vector<std::string>* env, int* started) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    char** const childEnv = env ? envp.data() : environ;
    const char* dir = currentDir.empty() ? nullptr : currentDir.c_str();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            // Descriptors of this process (the X connection among them) stay here.
            close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            SpawnReport failed{0, 0};
            if (dir && chdir(dir) != 0)
                failed.error = errno;
            else {
                execve(argv[0], argv.data(), childEnv);
                failed.error = errno;
            }
            ssize_t ignored = write(report[1], &failed, sizeof failed);
            (void)ignored;
            _exit(127);
        }
        const SpawnReport told = child < 0 ? SpawnReport{0, errno} : SpawnReport{int(child), 0};
        ssize_t ignored = write(report[1], &told, sizeof told);
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Read until both have closed the pipe: the middle process by ending, the child by its exec.
    int child = 0;
    bool failed = false;
    for (;;) {
        SpawnReport told{};
        ssize_t n;
        do {
            n = read(report[0], &told, sizeof told);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) break;
        if (n != sizeof told || told.error != 0 || told.started <= 0) failed = true;
        else child = told.started;
    }
    close(report[0]);
    if (failed || child <= 0) return false;
    if (started) *started = child;
    return true;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& s) {
    std::vector<std::string> args;
    size_t i = 0, n = s.size();
    while (i < n && IsBlank(s[i])) ++i;
    if (i == n) return args;

    std::string program;
    if (s[i] == '"') {
        size_t close = s.find('"', i + 1);
        if (close == std::string::npos) close = n;
        program = s.substr(i + 1, close - i - 1);
        i = close < n ? close + 1 : n;
    } else {
        while (i < n && !IsBlank(s[i])) program += s[i++];
    }
    args.push_back(program);

    for (;;) {
        while (i < n && IsBlank(s[i])) ++i;
        if (i == n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = s[i];
            if (c == '\\') {
                size_t k = 0;
                while (i < n && s[i] == '\\') ++k, ++i;
                if (i < n && s[i] == '"') {
                    arg.append(k / 2, '\\');
                    if (k % 2) arg += '"', ++i;
                } else {
                    arg.append(k, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if (IsBlank(c) && !quoted) {
                break;
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

bool StartProgram(const std::string& commandLine, ShowState /*show*/, const std::string& currentDir,
                  int* started) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) return false;
    if (!currentDir.empty() && !fs::DirectoryExists(currentDir)) return false;
    auto program = FindProgram(args[0], currentDir);
    if (!program) return false;
    if (program->front() != '/') {
        // Relative to the folder the program will run in, not to ours.
        char* cwd = getcwd(nullptr, 0);
        if (!cwd) return false;
        program = Join(cwd, *program);
        free(cwd);
    }
    args[0] = *program;
    const auto runtime = CurrentWine();
    if (IsWindowsProgram(*program)) {
        if (runtime) {
            args.insert(args.begin(), runtime->wine);
        } else {
            auto wine = FindWine();
            if (!wine) return false;
            args.insert(args.begin(), *wine);
        }
    } else if (access(program->c_str(), X_OK) != 0) {
        return false;
    }
    if (!runtime) return Spawn(args, currentDir, nullptr, started);
    // The game's Wine goes with every program started from here: a Windows program runs in the
    // game's prefix, and a program of ours (the viewer) resolves the game's drives the same way.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        if (variable.rfind("WINEPREFIX=", 0) != 0 && variable.rfind("WINELOADER=", 0) != 0)
            env.push_back(variable);
    }
    env.push_back("WINEPREFIX=" + runtime->prefix);
    if (!runtime->wine.empty() && runtime->wine.front() == '/') env.push_back("WINELOADER=" + runtime->wine);
    return Spawn(args, currentDir, &env, started);
}

bool ProcessRunning(int pid) {
    const auto status = StatusOf(pid);
    return status && status->state != 'Z' && status->state != 'X' && status->state != 'x';
}

bool DescendsFrom(int pid, int ancestor) {
    if (pid <= 0 || ancestor <= 0) return false;
    // The chain of parents ends at the first process (or one outside our view, parent 0); a
    // bound keeps a chain that changes while it is read from going on for ever.
    for (int step = 0; step < 4096 && pid > 0; ++step) {
        if (pid == ancestor) return true;
        const auto status = StatusOf(pid);
        if (!status || status->parent == pid) return false;
        pid = status->parent;
    }
    return false;
}

bool IsWineLoaderFile(const std::string& name) { return IsWineLoaderName(name) || IsWinePreloaderName(name); }

bool IsWineProgram(int pid) {
    const auto exe = ExecutableOf(pid);
    return exe && IsWineLoaderFile(BaseName(*exe));
}

std::optional<std::vector<std::string>> CommandLineOf(int pid) {
    return ProcEntries(pid, "cmdline", kCommandLineReadLimit);
}

std::optional<std::string> CurrentFolderOf(int pid) { return ProcLink(pid, "cwd"); }

std::optional<WineRuntime> WineOfProcess(int pid) {
    // Any other program (a terminal titled like the game) has no Wine to tell: taking wine on
    // PATH and its HOME's prefix for it would name another prefix than the game's.
    if (!IsWineProgram(pid)) return std::nullopt;
    auto env = EnvironmentOf(pid);
    if (!env) return std::nullopt;
    auto variable = [&](const char* name) -> std::string {
        auto it = env->find(name);
        return it == env->end() ? std::string() : it->second;
    };
    WineRuntime runtime;
    const std::string loader = variable("WINELOADER");
    if (!loader.empty() && loader[0] == '/' && IsExecutableFile(loader)) {
        runtime.wine = loader;
    } else if (auto beside = LoaderOfExecutable(pid)) {
        runtime.wine = *beside;
    } else if (auto onPath = FindWine()) {
        runtime.wine = *onPath;
    } else {
        return std::nullopt;
    }
    const std::string prefix = variable("WINEPREFIX"), home = variable("HOME");
    if (!prefix.empty() && prefix[0] == '/')
        runtime.prefix = prefix;
    else if (!home.empty() && home[0] == '/')
        runtime.prefix = Join(home, ".wine");
    else
        return std::nullopt;
    return runtime;
}

void SetWineRuntime(std::optional<WineRuntime> runtime) {
    std::lock_guard lock(g_wineMutex);
    g_wine = std::move(runtime);
}

std::string NativeLibraryName(const std::string& windowsName) {
    size_t slash = windowsName.rfind('/');
    std::string dir = slash == std::string::npos ? "" : windowsName.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? windowsName : windowsName.substr(slash + 1);
    if (EndsWithNoCase(base, ".so") || base.find(".so.") != std::string::npos) return windowsName;
    if (EndsWithNoCase(base, ".dll")) base.resize(base.size() - 4);
    return dir + "lib" + base + ".so";
}

DynamicLibrary::~DynamicLibrary() { Unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(other.handle_), error_(std::move(other.error_)),
      loadedName_(std::move(other.loadedName_)) {
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        loadedName_ = std::move(other.loadedName_);
        other.handle_ = nullptr;
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& windowsName) {
    Unload();
    error_.clear();
    std::string native = NativeLibraryName(windowsName);
    std::string name = native;
    if (native.find('/') == std::string::npos) {
        // A file beside the program is the one meant, even when it turns out not to load.
        std::string beside = fs::ProgramDir() + native;
        struct stat st {};
        if (stat(beside.c_str(), &st) == 0) name = beside;
    }
    dlerror();
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + name;
        return false;
    }
    loadedName_ = name;
    return true;
}

void DynamicLibrary::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    loadedName_.clear();
}

void* DynamicLibrary::Resolve(const std::string& entryPoint) const {
    if (!handle_) return nullptr;
    return dlsym(handle_, entryPoint.c_str());
}

} // namespace platform::process
