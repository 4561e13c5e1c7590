/*
 * Swaps one handler in over a set of signals and back out: hold records the earlier handlers in
 * before_, release and pass_on reinstall from it.
 */
#include "console/signal_chain.h"

#include <csignal>

#include "ground/platform.h"

void SignalChain::hold(Handler handler) {
    SUMA_REQUIRE(held_ == nullptr && handler != nullptr);
    held_ = handler;
    passed_on_ = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        before_[i] = std::signal(signals_[i], handler);
        if (before_[i] == SIG_IGN) {
            // std::signal reveals the old handler only by replacing it, hence this second call.
            std::signal(signals_[i], SIG_IGN);  // ignored before: so it stays
        }
    }
}

void SignalChain::release() {
    SUMA_REQUIRE(held_ != nullptr);
    for (std::size_t i = 0; i < count_; ++i) {
        const Handler installed = std::signal(signals_[i], before_[i]);
        // After pass_on, the earlier handler may already be the one installed.
        SUMA_REQUIRE(installed == held_ || installed == SIG_IGN || passed_on_ != 0);  // nothing held over it
    }
    held_ = nullptr;
}

void SignalChain::pass_on(int signal_number) {
    passed_on_ = 1;
    for (std::size_t i = 0; i < count_; ++i) {
        if (signals_[i] == signal_number) {
            // SIG_ERR, from a failed std::signal in hold, is no handler: the default action stands
            // in.
            std::signal(signal_number, before_[i] == SIG_ERR ? SIG_DFL : before_[i]);
        }
    }
    std::raise(signal_number);
}
