/* Preloaded into Terravane by the end-to-end harness when a test asks for it (--rename-fault): the
 * first rename of the process whose source's file name holds the text after the ":" of
 * TERRAVANE_RENAME_FAULT fails, as a file system refuses it: with the error number before the ":"
 * ("17:.00000001.set." fails it with EEXIST), or the process is killed there ("kill:..."), as the
 * user or the system kills it. Later renames are made as asked. Nothing of the product changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int done = 0;

/* Nonzero when this rename is the one to fail; then errno holds the error. */
static int Faulted(const char* from) {
    const char* spec = getenv("TERRAVANE_RENAME_FAULT");
    const char* colon = spec ? strchr(spec, ':') : NULL;
    if (done || !colon || !from) return 0;
    const char* slash = strrchr(from, '/');
    if (!strstr(slash ? slash + 1 : from, colon + 1)) return 0;
    done = 1;
    if (strncmp(spec, "kill:", 5) == 0) raise(SIGKILL);
    errno = atoi(spec);
    return 1;
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return Faulted(from) ? -1 : real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static int (*real)(int, const char*, int, const char*);
    if (!real) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    return Faulted(from) ? -1 : real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real) real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    return Faulted(from) ? -1 : real(fromDir, from, toDir, to, flags);
}
