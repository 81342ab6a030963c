#include "hosts/exit_signals.h"

#include <semaphore.h>

#include <csignal>

namespace dorsk::hosts {
namespace {

// Posting to a semaphore is one of the few things that a signal handler may do.
sem_t signalled;

void handle_exit_signals(void (*handler)(int)) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    // What the caller has chosen to ignore, as nohup does, stays ignored.
    if (std::signal(number, handler) == SIG_IGN) std::signal(number, SIG_IGN);
  }
}

}  // namespace

ExitSignals::ExitSignals(std::function<void()> on_signal) {
  sem_init(&signalled, 0, 0);
  handle_exit_signals([](int) { sem_post(&signalled); });
  watcher_ =
      Thread("exit-signals", [on_signal = std::move(on_signal)](const std::stop_token& stop) {
        const std::stop_callback wake_up(stop, [] { sem_post(&signalled); });
        while (!stop.stop_requested()) {
          if (sem_wait(&signalled) == 0 && !stop.stop_requested()) on_signal();
        }
      });
}

ExitSignals::~ExitSignals() { handle_exit_signals(SIG_DFL); }

}  // namespace dorsk::hosts
