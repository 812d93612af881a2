// Listens on the local socket PATH, accepts every connection and reads what comes, but
// never writes a byte: a sound server that hung after its socket was set up. Ends on
// SIGTERM or after SECONDS (default 120), removing its socket. Says "closed after N bytes"
// on stdout each time a client has closed its connection: one that had spoken (N > 0)
// gave up waiting for an answer; N = 0 is a client that only looked whether one listens.
//   tuergong_silent_server PATH [SECONDS]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
volatile sig_atomic_t stop = 0;
void on_term(int) { stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [SECONDS]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 120;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
  std::strcpy(address.sun_path, argv[1]);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(argv[1]);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    std::perror("silent server");
    return 1;
  }
  signal(SIGTERM, on_term);
  signal(SIGINT, on_term);
  std::vector<pollfd> fds{{listener, POLLIN, 0}};
  std::vector<size_t> received{0};  // per entry of fds
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!stop && std::chrono::steady_clock::now() < end) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (size_t i = fds.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (i == 0) {
        const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          fds.push_back({c, POLLIN, 0});
          received.push_back(0);
        }
        continue;
      }
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        received[i] += static_cast<size_t>(n);
        continue;
      }
      // The client went: forget it.
      close(fds[i].fd);
      std::printf("closed after %zu bytes\n", received[i]);
      std::fflush(stdout);
      fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      received.erase(received.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  unlink(argv[1]);
  return 0;
}
