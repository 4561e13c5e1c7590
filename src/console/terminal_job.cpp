#include "console/terminal_job.h"

#ifdef _WIN32

bool terminal_is_ours(int) {
    return true;  // a console has no jobs
}

#else

#include <unistd.h>

#include <cerrno>

bool terminal_is_ours(int fd) {
    const int saved_errno = errno;
    const pid_t foreground = tcgetpgrp(fd);  // -1 with ENOTTY: not our controlling terminal
    errno = saved_errno;
    return foreground < 0 || foreground == getpgrp();
}

#endif
