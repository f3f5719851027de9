/*
 * Turns SIGTERM and SIGINT into bytes in a socket pair held in g_fds, which either a plain poll or
 * the event loop then notices. catch_termination_signals has to come first, since the other two
 * functions give up while the descriptors are still -1. Waiting only polls and leaves the byte
 * unread, so a notifier connected later still fires for it.
 */
#include "platform/qt/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvolauncher::platform::qt {

namespace {

int g_fds[2] = {-1, -1};  // [0] written by the handler, [1] watched by the notifier

void on_signal(int sig) {
  // The handler can interrupt code that is about to read errno, and write may change it.
  const int saved_errno = errno;
  const char byte = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_fds[0], &byte, 1);
  errno = saved_errno;
}

}  // namespace

bool catch_termination_signals() {
  if (g_fds[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
    return false;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

bool wait_for_termination_request(std::chrono::milliseconds timeout) {
  if (g_fds[1] < 0) return false;
  pollfd fd{g_fds[1], POLLIN, 0};
  const int n = ::poll(&fd, 1, static_cast<int>(timeout.count()));
  return n > 0 && (fd.revents & POLLIN) != 0;
}

void quit_on_termination_signals(std::function<void(int signal)> on_signal) {
  if (g_fds[1] < 0 || QCoreApplication::instance() == nullptr) return;
  auto* notifier =
      new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [on_signal = std::move(on_signal)] {
                     char buf[16];
                     // One read takes up to 16 pending signals and reports the first: SIGTERM then
                     // SIGINT gives 15 and a single quit.
                     const ssize_t n = ::read(g_fds[1], buf, sizeof buf);
                     if (n <= 0) return;
                     if (on_signal) on_signal(static_cast<int>(buf[0]));
                     QCoreApplication::quit();
                   });
}

}  // namespace halvolauncher::platform::qt
