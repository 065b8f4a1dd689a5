// Child-process runner for command-line tests.
#include "subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace tapdiv::testing {
namespace {

struct pipe_pair {
  int read_end = -1;
  int write_end = -1;
};

pipe_pair make_pipe() {
  int fds[2];
  // The close-on-exec flag keeps these descriptors out of the program that is run; the copies dup2
  // makes do not inherit it, so the child's standard streams survive execv.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

[[noreturn]] void exec_child(const std::string& path, const std::vector<std::string>& args, stdout_target target,
                             const pipe_pair& out, const pipe_pair& err) {
  const int null_in = open("/dev/null", O_RDONLY);
  dup2(null_in, STDIN_FILENO);
  if (target == stdout_target::capture) {
    dup2(out.write_end, STDOUT_FILENO);
  } else if (target == stdout_target::dev_full) {
    // Opening /dev/full succeeds but each write to it fails with ENOSPC, as on a full disk.
    dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
  } else {
    close(STDOUT_FILENO);
  }
  dup2(err.write_end, STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent by fork.
  _exit(127);
}

// Drains both pipes together so that neither child stream can block.
void drain(int out_fd, int err_fd, process_result& result) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) throw std::runtime_error("poll failed");
    for (std::size_t k = 0; k < fds.size(); ++k) {
      // A closed stream's slot holds -1, which poll ignores. Testing for any event, not just
      // POLLIN, also catches the POLLHUP of a pipe closed with nothing left to read.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

process_result run_process(const std::string& path, const std::vector<std::string>& args, stdout_target target) {
  const pipe_pair out = make_pipe();
  const pipe_pair err = make_pipe();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) exec_child(path, args, target, out, err);
  // The parent must drop its own write ends first, or read would never report end of file and
  // drain would not return.
  close(out.write_end);
  close(err.write_end);
  process_result result;
  // Draining comes before waitpid because a child blocked on a full pipe would never exit.
  drain(out.read_end, err.read_end, result);
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child) throw std::runtime_error("waitpid failed");
  // A child killed by SIGABRT (6) gives 134.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

}  // namespace tapdiv::testing
