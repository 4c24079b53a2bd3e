/*
 * Carries a quit signal out of the handler through a pipe: the handler writes one byte, and a
 * detached thread blocked in read wakes and runs the callback once.
 */
#include "quit_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tovel::host {
namespace {

std::atomic<bool> quitting{false};
int wakeWriteEnd = -1;

extern "C" void onQuitSignal(int signal) {
  if (quitting.exchange(true)) _exit(128 + signal);
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto n = ::write(wakeWriteEnd, &byte, 1);
  errno = saved;
}

}  // namespace

void installQuitSignals(std::function<void()> quitInOrder) {
  int ends[2];
  // Without a pipe no handler is installed, and both signals keep their earlier action.
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  // Must be set before sigaction below, since the handler writes to it.
  wakeWriteEnd = ends[1];
  // The handler may only write a byte; the quit itself happens on this thread.
  std::thread([readEnd = ends[0], quitInOrder = std::move(quitInOrder)] {
    unsigned char byte;
    for (;;) {
      const auto n = ::read(readEnd, &byte, 1);
      if (n == 1) {
        quitInOrder();
        return;
      }
      if (n < 0 && errno == EINTR) continue;
      return;
    }
  }).detach();

  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tovel::host
