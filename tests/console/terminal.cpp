/*
 * Runs one child process on a pseudo-terminal and lets the caller type to it, read its screen and
 * watch it end. The constructor opens both ends, and start forks the child that the other two
 * starters build on. Both reading methods append to the same screen_, so each returns the whole
 * output since the start. Both ends stay open in the parent until destruction, so settings and the
 * input queue can be examined through slave_.
 */
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

Terminal::Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
}

Terminal::~Terminal() {
    // After wait_exit pid_ is -1, and kill with -1 would signal every process the caller may
    // reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    if (output_ >= 0) {
        close(output_);
    }
}

void Terminal::start(const std::function<int()>& body) {
    // Text still in stdio buffers would be copied by fork and could come out twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can acquire one, so setsid precedes
        // TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        close(slave_);
        // _exit skips the exit handlers and static destructors inherited from the parent.
        _exit(body());
    }
}

void Terminal::start_program(const std::string& program) {
    start([&program] {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; 127 is the shell's status for a command not found.
        return 127;
    });
}

void Terminal::start_with_errors_on_terminal(const std::string& program, const std::string& input) {
    int pipe_fds[2];
    // Written before any reader exists, so the input has to fit in the pipe's buffer.
    if (pipe(pipe_fds) != 0 || write(pipe_fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        throw std::runtime_error("pipe");
    }
    // Closed before the fork, so the child meets end of file right after the input.
    close(pipe_fds[1]);
    int ey[2];
    if (pipe(ey) != 0) {
        throw std::runtime_error("pipe");
    }
    // start has already put the terminal on 0, 1 and 2; this body replaces 0 and 1, leaving errors
    // there.
    start([&] {
        dup2(pipe_fds[0], 0);
        close(pipe_fds[0]);
        dup2(ey[1], 1);
        close(ey[0]);
        close(ey[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    close(pipe_fds[0]);
    // While the parent held this write end, output would never see end of file.
    close(ey[1]);
    output_ = ey[0];
}

std::string Terminal::output() {
    std::string text;
    char buffer[1024];
    ssize_t n;
    while (output_ >= 0 && (n = read(output_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void Terminal::type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write to the terminal");
    }
}

std::string Terminal::read_until(const std::string& marker, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The search covers everything read since the start, so a marker already shown returns at
    // once.
    while (screen_.find(marker) == std::string::npos) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            break;
        }
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(remaining.count())) <= 0) {
            continue;
        }
        char buffer[1024];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // the child has closed its end (EIO) and in_fds hold no more
        }
        screen_.append(buffer, static_cast<std::size_t>(n));
    }
    return screen_;
}

std::string Terminal::read_to_end(std::chrono::milliseconds limit) {
    // The parent keeps the slave open, so the end shows as the child's exit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Sampled before the poll: if the child had already ended and the poll then finds nothing,
        // no output can still follow.
        const bool alive = running();
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[1024];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                screen_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (!alive) {
            break;
        }
    }
    return screen_;
}

bool Terminal::running() {
    if (pid_ <= 0) {
        return false;
    }
    siginfo_t info{};
    // WNOWAIT leaves an ended child unreaped, so wait_exit can still collect its status.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return false;
    }
    return info.si_pid == 0;  // nothing to reap yet
}

int Terminal::wait_exit() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid");
        }
    }
    // Once reaped, the number may be reused by another process, which the destructor must not
    // kill.
    pid_ = -1;
    // A child ended by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Terminal::signal_number(int s) {
    kill(pid_, s);
}

termios Terminal::settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void Terminal::wait_until_queued(int count) {
    // In canonical mode the queue counts only whole lines: look with it off
    // for a moment (TCSANOW changes nothing of the queue).
    const termios canonical = settings();
    termios raw = canonical;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(slave_, TCSANOW, &raw);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // After five seconds the wait ends without an error, and the settings are still restored.
    while (unread() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tcsetattr(slave_, TCSANOW, &canonical);
}

int Terminal::unread() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
}

// Compares the four flag words and the control characters; line speeds are left out.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
