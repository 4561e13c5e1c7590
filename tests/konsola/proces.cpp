#include "proces.h"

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

void sprawdz(bool ok, const char* co) {
    if (!ok) {
        throw std::runtime_error(std::string("uruchom: ") + co);
    }
}

} // namespace

Przebieg uruchom(const std::string& program, const std::vector<std::string>& argumenty,
                 const std::string& wejscie, std::chrono::milliseconds limit) {
    return uruchom(program, argumenty, wejscie, Wyjscie::potok, limit);
}

Przebieg uruchom(const std::string& program, const std::vector<std::string>& argumenty,
                 const std::string& wejscie, Wyjscie wyjscie, std::chrono::milliseconds limit) {
    const auto koniec = std::chrono::steady_clock::now() + limit;
    int we[2], wy[2], bl[2];
    sprawdz(pipe2(we, O_CLOEXEC) == 0 && pipe2(wy, O_CLOEXEC) == 0 && pipe2(bl, O_CLOEXEC) == 0,
            "pipe");

    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_adddup2(&akcje, we[0], 0);
    posix_spawn_file_actions_adddup2(&akcje, bl[1], 2);
    // When standard output goes elsewhere, its pipe has no writer left once ours
    // is closed below, and reads as empty at once.
    int zerwany[2] = {-1, -1};
    switch (wyjscie) {
    case Wyjscie::potok:
        posix_spawn_file_actions_adddup2(&akcje, wy[1], 1);
        break;
    case Wyjscie::pelne:
        posix_spawn_file_actions_addopen(&akcje, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Wyjscie::zamkniete:
        posix_spawn_file_actions_addclose(&akcje, 1);
        break;
    case Wyjscie::zerwany_potok:
        sprawdz(pipe2(zerwany, O_CLOEXEC) == 0, "pipe");
        close(zerwany[0]);
        posix_spawn_file_actions_adddup2(&akcje, zerwany[1], 1);
        break;
    }

    // This process ignores SIGPIPE (below); the program must not inherit that.
    posix_spawnattr_t atrybuty;
    posix_spawnattr_init(&atrybuty);
    sigset_t domyslne;
    sigemptyset(&domyslne);
    sigaddset(&domyslne, SIGPIPE);
    posix_spawnattr_setsigdefault(&atrybuty, &domyslne);
    posix_spawnattr_setflags(&atrybuty, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : argumenty) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid;
    const int blad = posix_spawn(&pid, program.c_str(), &akcje, &atrybuty, argv.data(), environ);
    posix_spawn_file_actions_destroy(&akcje);
    posix_spawnattr_destroy(&atrybuty);
    if (zerwany[1] >= 0) {
        close(zerwany[1]);
    }
    close(we[0]);
    close(wy[1]);
    close(bl[1]);
    sprawdz(blad == 0, "posix_spawn");

    // The run is over once the program has ended and all it wrote is read, not
    // only when every copy of its pipes is closed: under Wine, the first program
    // of a session starts Wine's services, which keep its standard streams and
    // outlive it.
    const int koniec_programu = pidfd_open(pid, 0);
    sprawdz(koniec_programu >= 0, "pidfd_open");

    // Feed the input and drain both outputs together, so that no pipe fills up.
    signal(SIGPIPE, SIG_IGN);
    Przebieg p;
    std::size_t wyslane = 0;
    int wejscie_fd = we[1];
    if (wejscie.empty()) {
        close(wejscie_fd);
        wejscie_fd = -1;
    }
    bool otwarte_wy = true, otwarte_bl = true, zakonczony = false;
    while ((otwarte_wy || otwarte_bl) && !zakonczony) {
        pollfd fds[4] = {{wy[0], POLLIN, 0}, {bl[0], POLLIN, 0}, {wejscie_fd, POLLOUT, 0},
                         {koniec_programu, POLLIN, 0}};
        const auto zostalo = std::chrono::duration_cast<std::chrono::milliseconds>(
            koniec - std::chrono::steady_clock::now());
        const int gotowe = poll(fds, 4, static_cast<int>(std::max<long long>(zostalo.count(), 0)));
        if (gotowe < 0) {
            sprawdz(errno == EINTR, "poll");
            continue;
        }
        if (gotowe == 0) {
            kill(pid, SIGKILL);  // out of time; the pipes close as it dies
            continue;
        }
        zakonczony = fds[3].revents != 0;
        char bufor[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, bufor, sizeof bufor);
            if (n > 0) {
                (i == 0 ? p.wyjscie : p.bledy).append(bufor, static_cast<std::size_t>(n));
            } else {
                (i == 0 ? otwarte_wy : otwarte_bl) = false;
            }
        }
        if (wejscie_fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(wejscie_fd, wejscie.data() + wyslane, wejscie.size() - wyslane);
            if (n > 0) {
                wyslane += static_cast<std::size_t>(n);
            }
            if (n < 0 || wyslane == wejscie.size()) {
                close(wejscie_fd);
                wejscie_fd = -1;
            }
        }
    }
    // What the program wrote before it ended is all in the pipes by now.
    for (const auto& [fd, otwarte, cel] : {std::tuple{wy[0], otwarte_wy, &p.wyjscie},
                                           std::tuple{bl[0], otwarte_bl, &p.bledy}}) {
        if (otwarte) {
            fcntl(fd, F_SETFL, O_NONBLOCK);
            char bufor[4096];
            ssize_t n;
            while ((n = read(fd, bufor, sizeof bufor)) > 0) {
                cel->append(bufor, static_cast<std::size_t>(n));
            }
        }
    }
    close(koniec_programu);
    close(wy[0]);
    close(bl[0]);
    if (wejscie_fd >= 0) {
        close(wejscie_fd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        sprawdz(errno == EINTR, "waitpid");
    }
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return p;
}
