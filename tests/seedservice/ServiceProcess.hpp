#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The seedservice program itself, run on a data folder with a port of its choosing.
class ServiceProcess {
public:
    // Where its error lines go: to the test's own output, or into what waitFor() reads.
    enum class Errors { Shown, Read };

    // Starts it and waits for the line naming its port; port() is 0 when that never came. The more
    // arguments come after the usual ones (a --store, say).
    explicit ServiceProcess(const std::filesystem::path& data, Errors errors = Errors::Shown,
                            const std::vector<std::string>& more = {})
    {
        int output[2];
        if (pipe(output) != 0)
            return;
        std::string program = std::string(WORLDKEYS_BINARY_DIR) + "/seedservice";
        // Made before forking: a child of a threaded test allocates nothing.
        std::vector<std::string> arguments{program, "--data", data.string(), "--port", "0", "--quiet"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_child = fork();
        if (m_child == 0) {
            dup2(output[1], STDOUT_FILENO);
            if (errors == Errors::Read)
                dup2(output[1], STDERR_FILENO);
            close(output[0]);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(output[1]);
        m_output = output[0];
        const std::string prefix = "seedservice listening on http://127.0.0.1:";
        if (waitFor(prefix, std::chrono::seconds(10)) && waitFor("/\n", std::chrono::seconds(10)))
            m_port = std::stoi(m_printed.substr(m_printed.find(prefix) + prefix.size()));
    }

    // Reads what it prints until the text appears after what earlier calls found; false when it has
    // not within the limit.
    bool waitFor(std::string_view text, std::chrono::seconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::size_t at = m_printed.find(text, m_seen); at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            pollfd readable{m_output, POLLIN, 0};
            if (poll(&readable, 1, 100) > 0) {
                char buffer[256];
                ssize_t got = read(m_output, buffer, sizeof buffer);
                if (got <= 0)
                    return false;
                m_printed.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return false;
    }

    const std::string& printed() const { return m_printed; }

    ~ServiceProcess()
    {
        if (m_child > 0)
            stop(SIGKILL);
        if (m_output >= 0)
            close(m_output);
    }

    int port() const { return m_port; }

    // Sends the signal and waits up to five seconds; the exit status, or -1 when it had to be killed.
    int stop(int signal)
    {
        kill(m_child, signal);
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 500 && (done = waitpid(m_child, &status, WNOHANG)) == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, &status, 0);
        }
        m_child = 0;
        return done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_child = 0;
    int m_output = -1;
    int m_port = 0;
    std::string m_printed;
    std::size_t m_seen = 0;
};
