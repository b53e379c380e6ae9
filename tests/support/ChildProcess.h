// A program started by a test, with its standard output and error captured, read with time
// limits and killed at the end if it still runs.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tessaro::testing {

// A child process with its standard output and error captured.
struct Process {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string stdoutText, stderrText;
    int status = -1;

    using Clock = std::chrono::steady_clock;

    Process(std::vector<std::string> args, const std::vector<std::string>& env) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText(env);
        for (char** e = environ; *e != nullptr; ++e)
            envText.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int o[2], r[2];
        if (pipe(o) != 0 || pipe(r) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, o[1], 1);
        posix_spawn_file_actions_adddup2(&actions, r[1], 2);
        posix_spawn_file_actions_addclose(&actions, o[0]);
        posix_spawn_file_actions_addclose(&actions, r[0]);
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(o[1]);
        close(r[1]);
        out = o[0];
        err = r[0];
    }

    // Reads output until `lines` lines came, the process ended, or the time ran out.
    void ReadLines(int lines, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            int count = 0;
            for (char c : stdoutText)
                count += c == '\n';
            if (lines >= 0 && count >= lines)
                return;
            pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            char buf[512];
            bool open = false;
            for (int i = 0; i < 2; ++i) {
                if (p[i].revents == 0) {
                    open = true;
                    continue;
                }
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? stdoutText : stderrText).append(buf, static_cast<std::size_t>(n));
                    open = true;
                }
            }
            if (!open)
                return;
        }
    }

    // Waits for the exit (killing it after the limit) and returns the exit status.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto deadline = Clock::now() + limit;
        while (status < 0) {
            int s = 0;
            pid_t done = waitpid(pid, &s, WNOHANG);
            if (done == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                break;
            }
            if (Clock::now() > deadline)
                kill(pid, SIGKILL);
            ReadLines(-1, std::chrono::milliseconds(20));
        }
        ReadLines(-1, std::chrono::milliseconds(50));
        return status;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(stdoutText);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ~Process() {
        if (status < 0 && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        if (err >= 0)
            close(err);
    }
};

}  // namespace tessaro::testing
