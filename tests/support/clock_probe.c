/* Asks the C library for the time of day in every way a program can, one line each, as
 * "<call> <seconds>.<nanoseconds>" or "<call> failed <errno>": what a test compares with
 * the instant the test clock was set to. Built like the programs under test, and, where
 * time_t was 32 bits wide, once more with the old time_t, so that both sets of the C
 * library's names are asked. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>

static void show(const char* call, int failed, long long seconds, long long nanoseconds) {
    if (failed) {
        printf("%s failed %d\n", call, errno);
    } else {
        printf("%s %lld.%09lld\n", call, seconds, nanoseconds);
    }
}

int main(void) {
    struct timespec now;
    int failed = clock_gettime(CLOCK_REALTIME, &now) != 0;
    show("clock_gettime(CLOCK_REALTIME)", failed, (long long)now.tv_sec, (long long)now.tv_nsec);
    failed = clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0;
    show("clock_gettime(CLOCK_REALTIME_COARSE)", failed, (long long)now.tv_sec,
         (long long)now.tv_nsec);
    errno = 0;
    time_t seconds = time(NULL);
    show("time", seconds == (time_t)-1 && errno != 0, (long long)seconds, 0);
    struct timeval tv;
    failed = gettimeofday(&tv, NULL) != 0;
    show("gettimeofday", failed, (long long)tv.tv_sec, (long long)tv.tv_usec * 1000);
    failed = timespec_get(&now, TIME_UTC) != TIME_UTC;
    show("timespec_get", failed, (long long)now.tv_sec, (long long)now.tv_nsec);
    return 0;
}
