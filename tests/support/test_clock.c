/* The clock of a program under test. Preloaded into the built program, it answers the calls
 * that the program and its checker make for the time of day (clock_gettime for the
 * real-time clocks, and time) with the instant held in NORDFALK_TEST_CLOCK, seconds since
 * the epoch with an optional fraction ("915717600.10"), and keeps it there: a run sees
 * exactly the instant the test chose, however long it takes. Every other clock, and every
 * call without that variable, goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

typedef int ClockGettime(clockid_t, struct timespec*);

int clock_gettime(clockid_t clock, struct timespec* now) {
    if ((clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) && testInstant(now)) {
        return 0;
    }
    /* ISO C has no cast from an object pointer to a function pointer; POSIX promises that
     * the bytes of dlsym's answer are the function's address. */
    void* symbol = dlsym(RTLD_NEXT, "clock_gettime");
    ClockGettime* real = NULL;
    memcpy(&real, &symbol, sizeof real);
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
