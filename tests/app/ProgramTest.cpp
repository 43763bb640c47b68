#include "state/AppFolders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace wk {
namespace {

// The worldkeys program itself, run headless as scripts run it; the tour runs in tests/e2e, against a service.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = TemporaryFolder::create();
        ASSERT_TRUE(made);
        folder = std::make_unique<TemporaryFolder>(std::move(made).value());
    }

    int run(const std::string& arguments)
    {
        std::string command = "timeout 60 " WORLDKEYS_BINARY_DIR "/worldkeys --headless --documents '" +
                              (folder->path() / "docs").string() + "' " + arguments + " >'" +
                              (folder->path() / "out.txt").string() + "' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path writeScript(const std::string& text)
    {
        auto path = folder->path() / "script.txt";
        std::ofstream(path) << text;
        return path;
    }

    std::unique_ptr<TemporaryFolder> folder;
};

TEST_F(Program, AScriptRunsAgainstTheAppAndGivesItsExitCode)
{
    auto passing = writeScript("until-text \"Worldkeys\" 3000\nshot splash.png\n");
    EXPECT_EQ(run("--script '" + passing.string() + "'"), 0);
    EXPECT_TRUE(std::filesystem::exists(folder->path() / "splash.png"));

    auto failing = writeScript("expect-text \"Featured\"\n");
    EXPECT_EQ(run("--script '" + failing.string() + "'"), 1);
}

TEST_F(Program, TheWidgetSheetIsWrittenWithoutLaunchingTheApp)
{
    auto sheet = folder->path() / "widgets";
    EXPECT_EQ(run("--widgets '" + sheet.string() + "'"), 0);
    EXPECT_TRUE(std::filesystem::exists(sheet / "buttons.png"));
    EXPECT_FALSE(std::filesystem::exists(folder->path() / "docs" / "device-id.txt"));
}

} // namespace
} // namespace wk
