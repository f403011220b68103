/* The clock of a program under test. Preloaded into the built program, it answers the calls
 * that a program can make for the time of day (clock_gettime for the real-time clocks,
 * time, gettimeofday and timespec_get) with the instant held in NORDFALK_TEST_CLOCK, seconds
 * since the epoch with an optional fraction ("915717600.10"), and keeps it there: a run sees
 * exactly the instant the test chose, however long it takes. Every other clock, and every
 * call without that variable, goes to the C library.
 *
 * Where time_t was 32 bits wide (armhf), the C library has two names for each of these
 * calls: the old one, and the one of the 64-bit time_t (__clock_gettime64, __time64,
 * __gettimeofday64, __timespec_get64) that a program built with a 64-bit time_t calls. A
 * clock that answered one of them alone would let the other through to the real clock
 * without a word, so it answers both. This file is built with a 64-bit time_t, so the
 * names its headers declare are the 64-bit ones; the old ones are defined under their
 * symbol names below. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#if defined(__TIMESIZE) && __TIMESIZE == 32
#if !defined(__USE_TIME_BITS64)
#error "the test clock is built with a 64-bit time_t (-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)"
#endif
#define NORDFALK_OLD_TIME_NAMES 1
#define NORDFALK_NAME(plain, wide) wide
#else
#define NORDFALK_OLD_TIME_NAMES 0
#define NORDFALK_NAME(plain, wide) plain
#endif

_Static_assert(sizeof(time_t) == 8, "the test clock holds instants past 2038");

static const char clockVariable[] = "NORDFALK_TEST_CLOCK";

/* The instant of the variable; 0 when it is not set or not of the form above. */
static int testInstant(struct timespec* instant) {
    const char* text = getenv(clockVariable);
    if (text == NULL || *text == '\0') {
        return 0;
    }
    char* end = NULL;
    long long seconds = strtoll(text, &end, 10);
    long nanoseconds = 0;
    if (*end == '.') {
        long scale = 100000000;
        for (++end; *end >= '0' && *end <= '9'; ++end) {
            nanoseconds += (*end - '0') * scale;
            scale /= 10;
        }
    }
    if (*end != '\0') {
        return 0;
    }
    instant->tv_sec = (time_t)seconds;
    instant->tv_nsec = nanoseconds;
    return 1;
}

static int isRealTime(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

/* The C library's own function of that symbol name. ISO C has no cast from an object
 * pointer to a function pointer; POSIX promises that the bytes of dlsym's answer are the
 * function's address. */
static void realFunction(const char* name, void* function, size_t size) {
    void* symbol = dlsym(RTLD_NEXT, name);
    memcpy(function, &symbol, size);
}

typedef int ClockGettime(clockid_t, struct timespec*);

int clock_gettime(clockid_t clock, struct timespec* now) {
    if (isRealTime(clock) && testInstant(now)) {
        return 0;
    }
    ClockGettime* real = NULL;
    realFunction(NORDFALK_NAME("clock_gettime", "__clock_gettime64"), &real, sizeof real);
    return real(clock, now);
}

time_t time(time_t* now) {
    struct timespec instant;
    if (!testInstant(&instant)) {
        clock_gettime(CLOCK_REALTIME, &instant);
    }
    if (now != NULL) {
        *now = instant.tv_sec;
    }
    return instant.tv_sec;
}

int gettimeofday(struct timeval* restrict now, void* restrict zone) {
    struct timespec instant;
    if (clock_gettime(CLOCK_REALTIME, &instant) != 0) {
        return -1;
    }
    if (zone != NULL) {
        memset(zone, 0, sizeof(struct timezone));
    }
    /* The C library declares `now` never null. */
    now->tv_sec = instant.tv_sec;
    now->tv_usec = (suseconds_t)(instant.tv_nsec / 1000);
    return 0;
}

int timespec_get(struct timespec* now, int base) {
    if (base != TIME_UTC || clock_gettime(CLOCK_REALTIME, now) != 0) {
        return 0;
    }
    return base;
}

#if NORDFALK_OLD_TIME_NAMES
/* The old calls, of a program built with a 32-bit time_t: the same instant where it fits
 * into 32 bits, and past 03:14:07 UTC on 19 January 2038 the C library's own answer,
 * EOVERFLOW (time gives -1). */
struct OldTimespec {
    int32_t tv_sec;
    int32_t tv_nsec;
};
struct OldTimeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

int oldClockGettime(clockid_t clock, struct OldTimespec* now) __asm__("clock_gettime");
int32_t oldTime(int32_t* now) __asm__("time");
int oldGettimeofday(struct OldTimeval* now, void* zone) __asm__("gettimeofday");
int oldTimespecGet(struct OldTimespec* now, int base) __asm__("timespec_get");

static int fitsOldTime(time_t seconds) {
    return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

typedef int OldClockGettime(clockid_t, struct OldTimespec*);

int oldClockGettime(clockid_t clock, struct OldTimespec* now) {
    struct timespec instant;
    if (!isRealTime(clock) || !testInstant(&instant)) {
        OldClockGettime* real = NULL;
        realFunction("clock_gettime", &real, sizeof real);
        return real(clock, now);
    }
    if (!fitsOldTime(instant.tv_sec)) {
        errno = EOVERFLOW;
        return -1;
    }
    now->tv_sec = (int32_t)instant.tv_sec;
    now->tv_nsec = (int32_t)instant.tv_nsec;
    return 0;
}

int32_t oldTime(int32_t* now) {
    struct OldTimespec instant;
    int32_t seconds = oldClockGettime(CLOCK_REALTIME, &instant) == 0 ? instant.tv_sec : -1;
    if (now != NULL) {
        *now = seconds;
    }
    return seconds;
}

int oldGettimeofday(struct OldTimeval* now, void* zone) {
    struct OldTimespec instant;
    if (oldClockGettime(CLOCK_REALTIME, &instant) != 0) {
        return -1;
    }
    if (zone != NULL) {
        memset(zone, 0, sizeof(struct timezone));
    }
    if (now != NULL) {
        now->tv_sec = instant.tv_sec;
        now->tv_usec = instant.tv_nsec / 1000;
    }
    return 0;
}

int oldTimespecGet(struct OldTimespec* now, int base) {
    if (base != TIME_UTC || oldClockGettime(CLOCK_REALTIME, now) != 0) {
        return 0;
    }
    return base;
}
#endif
