#include "console/signal_chain.h"

#include <csignal>

void SignalChain::hold(Handler handler) {
    for (std::size_t i = 0; i < count_; ++i) {
        before_[i] = std::signal(signals_[i], handler);
        if (before_[i] == SIG_IGN) {
            std::signal(signals_[i], SIG_IGN);  // ignored before: so it stays
        }
    }
}

void SignalChain::release() {
    for (std::size_t i = 0; i < count_; ++i) {
        std::signal(signals_[i], before_[i]);
    }
}

void SignalChain::pass_on(int signal_number) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (signals_[i] == signal_number) {
            std::signal(signal_number, before_[i] == SIG_ERR ? SIG_DFL : before_[i]);
        }
    }
    std::raise(signal_number);
}
