#pragma once

#include "state/AppFolders.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace wk {

enum class Window { Headless, Asked };

// The worldkeys program itself, run as scripts run it, with its own documents folder; what it printed is
// in output().
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = TemporaryFolder::create();
        ASSERT_TRUE(made);
        folder = std::make_unique<TemporaryFolder>(std::move(made).value());
    }

    // The exit code; -1 when the program did not exit by itself.
    int run(const std::string& arguments, Window window = Window::Headless)
    {
        // A window is asked for where no display is: none of the variables that would lead SDL to one, and no
        // runtime folder, as under a login without a desktop session.
        std::string environment =
            window == Window::Asked ? "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " : "";
        std::string command = environment + "timeout 60 " WORLDKEYS_BINARY_DIR "/worldkeys " +
            (window == Window::Headless ? "--headless " : "") + "--documents '" + (folder->path() / "docs").string() +
            "' " + arguments + " >'" + (folder->path() / "out.txt").string() + "' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
    }

    std::string output() const
    {
        std::ifstream in(folder->path() / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path writeScript(const std::string& text)
    {
        auto path = folder->path() / "script.txt";
        std::ofstream(path) << text;
        return path;
    }

    std::unique_ptr<TemporaryFolder> folder;
};

} // namespace wk
