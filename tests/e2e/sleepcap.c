/* Preloaded into Terravane by the end-to-end harness when a test asks for it: every sleep longer
 * than TERRAVANE_SLEEP_CAP_MS milliseconds lasts that long instead, so a search's 25-second
 * pauses after failed analyses take seconds in tests; each such sleep is written as a line
 * "sleep MS" (what was asked for) to the file TERRAVANE_SLEEP_LOG when that is set. Nothing of the
 * product changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long CapMilliseconds(void) {
    static long cap = -2;
    if (cap == -2) {
        const char* text = getenv("TERRAVANE_SLEEP_CAP_MS");
        cap = text ? atol(text) : -1;
    }
    return cap;
}

static const struct timespec* Capped(const struct timespec* request, struct timespec* room) {
    long cap = CapMilliseconds();
    if (cap < 0 || !request) return request;
    long long wanted = (long long)request->tv_sec * 1000 + request->tv_nsec / 1000000;
    if (wanted <= cap) return request;
    const char* log = getenv("TERRAVANE_SLEEP_LOG");
    FILE* file = log ? fopen(log, "a") : NULL;
    if (file) {
        fprintf(file, "sleep %lld\n", wanted);
        fclose(file);
    }
    room->tv_sec = cap / 1000;
    room->tv_nsec = (cap % 1000) * 1000000L;
    return room;
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    static int (*real)(const struct timespec*, struct timespec*);
    if (!real) real = (int (*)(const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "nanosleep");
    struct timespec room;
    return real(Capped(request, &room), remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining) {
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (!real)
        real = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
    struct timespec room;
    if (flags & TIMER_ABSTIME) return real(clock, flags, request, remaining);
    return real(clock, flags, Capped(request, &room), remaining);
}
