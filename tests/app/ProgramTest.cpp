/*
 * Runs the built program through the shell and judges it by its exit code and the files it leaves.
 */
#include "tests/app/ProgramFixture.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

// The tour runs in tests/e2e, against a service.
TEST_F(Program, AScriptRunsAgainstTheAppAndGivesItsExitCode)
{
    auto passing = writeScript("until-text \"Worldkeys\" 3000\nshot splash.png\n");
    EXPECT_EQ(run("--script '" + passing.string() + "'"), 0);
    // The script gives a bare file name, and the picture lands beside the script.
    EXPECT_TRUE(std::filesystem::exists(folder->path() / "splash.png"));

    auto failing = writeScript("expect-text \"Featured\"\n");
    EXPECT_EQ(run("--script '" + failing.string() + "'"), 1);
}

TEST_F(Program, TheWidgetSheetIsWrittenWithoutLaunchingTheApp)
{
    auto sheet = folder->path() / "widgets";
    EXPECT_EQ(run("--widgets '" + sheet.string() + "'"), 0);
    EXPECT_TRUE(std::filesystem::exists(sheet / "buttons.png"));
    // The absence of the identifier file shows that the app did not start.
    EXPECT_FALSE(std::filesystem::exists(folder->path() / "docs" / "device-id.txt"));
}

} // namespace
} // namespace wk
