#include "console/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// Some glibc versions (2.36) declare pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <tuple>

extern char** environ;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("run_program: ") + what);
    }
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      std::chrono::milliseconds limit) {
    return run_program(program, arguments, input, Output::pipe_out, limit);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      Output output, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int in_fds[2], ey[2], bl[2];
    check(pipe2(in_fds, O_CLOEXEC) == 0 && pipe2(ey, O_CLOEXEC) == 0 && pipe2(bl, O_CLOEXEC) == 0, "pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, bl[1], 2);
    // When standard output goes elsewhere, its pipe has no writer left once ours
    // is closed below, and reads as empty at once.
    int broken[2] = {-1, -1};
    switch (output) {
        case Output::pipe_out:
            posix_spawn_file_actions_adddup2(&actions, ey[1], 1);
            break;
        case Output::full:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Output::closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
        case Output::broken_pipe:
            check(pipe2(broken, O_CLOEXEC) == 0, "pipe");
            close(broken[0]);
            posix_spawn_file_actions_adddup2(&actions, broken[1], 1);
            break;
    }

    // This process ignores SIGPIPE (below); the program must not inherit that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid;
    const int lane_error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (broken[1] >= 0) {
        close(broken[1]);
    }
    close(in_fds[0]);
    close(ey[1]);
    close(bl[1]);
    check(lane_error == 0, "posix_spawn");

    // The run is over once the program has ended and all it wrote is read, not
    // only when every copy of its pipes is closed: under Wine, the first program
    // of a session starts Wine's services, which keep its standard streams and
    // outlive it.
    const int program_end = pidfd_open(pid, 0);
    check(program_end >= 0, "pidfd_open");

    // Feed the input and drain both outputs together, so that no pipe fills up.
    signal(SIGPIPE, SIG_IGN);
    RunResult p;
    std::size_t sent = 0;
    int input_fd = in_fds[1];
    if (input.empty()) {
        close(input_fd);
        input_fd = -1;
    }
    bool stdout_open = true, stderr_open = true, ended = false;
    while ((stdout_open || stderr_open) && !ended) {
        pollfd fds[4] = {{ey[0], POLLIN, 0}, {bl[0], POLLIN, 0}, {input_fd, POLLOUT, 0}, {program_end, POLLIN, 0}};
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int applied = poll(fds, 4, static_cast<int>(std::max<long long>(remaining.count(), 0)));
        if (applied < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (applied == 0) {
            kill(pid, SIGKILL);  // out of time; the pipes close as it dies
            continue;
        }
        ended = fds[3].revents != 0;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? p.output : p.errors).append(buffer, static_cast<std::size_t>(n));
            } else {
                (i == 0 ? stdout_open : stderr_open) = false;
            }
        }
        if (input_fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(input_fd, input.data() + sent, input.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            }
            if (n < 0 || sent == input.size()) {
                close(input_fd);
                input_fd = -1;
            }
        }
    }
    // What the program wrote before it ended is all in the pipes by now.
    for (const auto& [fd, open_, target] :
         {std::tuple{ey[0], stdout_open, &p.output}, std::tuple{bl[0], stderr_open, &p.errors}}) {
        if (open_) {
            fcntl(fd, F_SETFL, O_NONBLOCK);
            char buffer[4096];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) {
                target->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close(program_end);
    close(ey[0]);
    close(bl[0]);
    if (input_fd >= 0) {
        close(input_fd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        check(errno == EINTR, "waitpid");
    }
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return p;
}
