/* Kills a process with SIGKILL while it saves: as soon as the COUNT-th temporary file of the
   atomic writer (".<name>.tmp-<pid>-<n>") is created in DIR, before it can be renamed over its
   target, or DELAY-US microseconds later (while the bytes are written, flushed or renamed, or
   just after); with a PREFIX, only temporaries whose name starts with it count (".pilots.json.").
   Prints "watching" once it watches, then the temporary's name and the time of the kill on
   the monotonic clock (seconds, as Python's time.monotonic() reads it), and exits 0; exits 3 (killing
   nothing) when no such file appeared within TIMEOUT-MS or the process ended, 1 on an error.
   Usage: kill_on_save DIR PID COUNT TIMEOUT-MS [PREFIX [DELAY-US]] */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        fprintf(stderr, "usage: %s DIR PID COUNT TIMEOUT-MS [PREFIX [DELAY-US]]\n", argv[0]);
        return 1;
    }
    const pid_t pid = (pid_t)strtol(argv[2], NULL, 10);
    long count = strtol(argv[3], NULL, 10);
    const char* prefix = argc >= 6 ? argv[5] : ".";
    const long delay_us = argc == 7 ? strtol(argv[6], NULL, 10) : 0;
    const long long deadline = now_ms() + strtoll(argv[4], NULL, 10);
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CREATE) < 0) {
        perror("kill_on_save: inotify");
        return 1;
    }
    /* Ready: the caller may go on once this line is read. */
    printf("watching\n");
    fflush(stdout);
    char buf[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0) return 3;
        struct pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, (int)(left > 1000 ? 1000 : left));
        if (r < 0 && errno != EINTR) return 1;
        if (r <= 0) {
            if (kill(pid, 0) != 0) return 3; /* it ended by itself */
            continue;
        }
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return 1;
        for (char* at = buf; at < buf + n;) {
            const struct inotify_event* e = (const struct inotify_event*)at;
            at += sizeof *e + e->len;
            if (e->len == 0 || strncmp(e->name, prefix, strlen(prefix)) != 0 || e->name[0] != '.' ||
                !strstr(e->name, ".tmp-"))
                continue;
            if (--count > 0) continue;
            if (delay_us > 0) {
                const struct timespec pause = {delay_us / 1000000, (delay_us % 1000000) * 1000};
                nanosleep(&pause, NULL);
            }
            struct timespec at;
            clock_gettime(CLOCK_MONOTONIC, &at);
            if (kill(pid, SIGKILL) != 0) {
                perror("kill_on_save: kill");
                return 1;
            }
            printf("%s %lld.%09ld\n", e->name, (long long)at.tv_sec, at.tv_nsec);
            return 0;
        }
    }
}
