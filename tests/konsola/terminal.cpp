/*
 * Opens a pseudo-terminal pair, forks a child onto the slave end and plays its user through the
 * master end. The parent keeps both ends open, so keys can be typed before a start, and settings
 * and unread bytes can still be queried after the child has gone. Screen reads add to one buffer,
 * ekran_, and return all of it, not just the new part. pid_ is positive from a start until czekaj
 * reaps the child.
 */
#include "terminal.h"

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

Terminal::Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
}

// A test that stops before czekaj leaves its child to be killed and reaped here.
Terminal::~Terminal() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    if (wyjscie_ >= 0) {
        close(wyjscie_);
    }
}

void Terminal::start(const std::function<int()>& cialo) {
    // Text still buffered in stdio would be copied by the fork and could be written twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        // Only a session leader without a terminal can take one, so setsid comes before TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        close(slave_);
        // _exit skips the exit handlers and static destructors inherited from the test process.
        _exit(cialo());
    }
}

void Terminal::start_programu(const std::string& program) {
    start([&program] {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

void Terminal::start_z_bledami_na_terminalu(const std::string& program,
                                            const std::string& wejscie) {
    int rura[2];
    // Nothing reads the pipe yet, so wejscie must fit in its buffer or this write blocks.
    if (pipe(rura) != 0 ||
        write(rura[1], wejscie.data(), wejscie.size()) != static_cast<ssize_t>(wejscie.size())) {
        throw std::runtime_error("pipe");
    }
    close(rura[1]);
    int wy[2];
    if (pipe(wy) != 0) {
        throw std::runtime_error("pipe");
    }
    start([&] {
        // Runs after start has put the terminal on 0, 1 and 2, and replaces the first two.
        dup2(rura[0], 0);
        close(rura[0]);
        dup2(wy[1], 1);
        close(wy[0]);
        close(wy[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    close(rura[0]);
    // While the parent held this write end, wyjscie() would never reach end of file.
    close(wy[1]);
    wyjscie_ = wy[0];
}

std::string Terminal::wyjscie() {
    std::string tekst;
    char bufor[1024];
    ssize_t n;
    while (wyjscie_ >= 0 && (n = read(wyjscie_, bufor, sizeof bufor)) > 0) {
        tekst.append(bufor, static_cast<std::size_t>(n));
    }
    return tekst;
}

void Terminal::pisz(const std::string& bajty) {
    if (write(master_, bajty.data(), bajty.size()) != static_cast<ssize_t>(bajty.size())) {
        throw std::runtime_error("write to the terminal");
    }
}

std::string Terminal::czytaj_do(const std::string& znacznik, std::chrono::milliseconds limit) {
    const auto koniec = std::chrono::steady_clock::now() + limit;
    // Searching the whole buffer finds a marker split between two reads, and one already shown
    // returns without reading.
    while (ekran_.find(znacznik) == std::string::npos) {
        const auto zostalo = std::chrono::duration_cast<std::chrono::milliseconds>(
            koniec - std::chrono::steady_clock::now());
        if (zostalo.count() <= 0) {
            break;
        }
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(zostalo.count())) <= 0) {
            continue;
        }
        char bufor[1024];
        const ssize_t n = read(master_, bufor, sizeof bufor);
        if (n <= 0) {
            break;  // the child has closed its end (EIO) and we hold no more
        }
        ekran_.append(bufor, static_cast<std::size_t>(n));
    }
    return ekran_;
}

std::string Terminal::czytaj_do_konca(std::chrono::milliseconds limit) {
    // The parent keeps the slave open, so the end shows as the child's exit.
    const auto koniec = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < koniec) {
        // Sampled before the poll: if the child was already gone, an empty poll means no output is
        // left. Checked afterwards, its last words could be missed.
        const bool zyje = dziala();
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char bufor[1024];
            const ssize_t n = read(master_, bufor, sizeof bufor);
            if (n > 0) {
                ekran_.append(bufor, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (!zyje) {
            break;
        }
    }
    return ekran_;
}

bool Terminal::dziala() {
    if (pid_ <= 0) {
        return false;
    }
    siginfo_t info{};
    // WNOWAIT leaves the exit status for czekaj to collect.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return false;
    }
    return info.si_pid == 0;  // nothing to reap yet
}

int Terminal::czekaj() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid");
        }
    }
    pid_ = -1;
    // For example, SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Terminal::sygnal(int s) {
    kill(pid_, s);
}

termios Terminal::ustawienia() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

int Terminal::nieprzeczytane() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
}

bool takie_same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
