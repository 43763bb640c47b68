// Flags and surroundings the program refuses or warns about before the app starts.

#include "tests/app/ProgramFixture.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST_F(Program, AServiceAddressThatIsNotHttpIsRefusedAtOnce)
{
    auto script = writeScript("wait 10\n");
    // The first address brings its own quotes because the arguments pass through a shell, which
    // would otherwise split it into words.
    for (const char* address : {"'not a url'", "ftp://seeds.example/", "http://", "file:///etc/"}) {
        EXPECT_NE(run(std::string("--service ") + address + " --script '" + script.string() + "'"), 0) << address;
        EXPECT_NE(output().find("is not an http:// or https:// address"), std::string::npos) << output();
    }
    // Nothing has to answer at this address: a well-formed one is enough to start, and the short
    // script ends the run.
    EXPECT_EQ(run("--service http://127.0.0.1:9/ --script '" + script.string() + "'"), 0) << output();
}

TEST_F(Program, APhotoFolderThatDoesNotExistIsRefusedAtOnce)
{
    auto script = writeScript("wait 10\n");
    EXPECT_EQ(run("--photos /nonexistent/photos --script '" + script.string() + "'"), 2);
    EXPECT_NE(output().find("--photos: there is no folder /nonexistent/photos"), std::string::npos) << output();
}

TEST_F(Program, AnUnknownModelRunsWithAWarningThatNamesTheKnownOnes)
{
    auto script = writeScript("wait 10\n");
    EXPECT_EQ(run("--model 'Nokia 3310' --script '" + script.string() + "'"), 0);
    EXPECT_NE(output().find("unknown --model \"Nokia 3310\""), std::string::npos) << output();
    EXPECT_NE(output().find("\"iPod touch\", \"iPad\", \"Kindle Fire\""), std::string::npos) << output();

    // Each run overwrites the output file, so the warning of the run before cannot show up here.
    EXPECT_EQ(run("--model iPad --script '" + script.string() + "'"), 0);
    EXPECT_EQ(output().find("unknown"), std::string::npos) << output();
}

TEST_F(Program, AScriptThatCannotBeReadExitsTwo)
{
    EXPECT_EQ(run("--script '" + (folder->path() / "missing.txt").string() + "'"), 2);
    EXPECT_NE(output().find("cannot read script"), std::string::npos) << output();
    // A folder exists and can even be opened as a file on Linux, but reading it fails, so this
    // takes another path than the missing file.
    EXPECT_EQ(run("--script '" + folder->path().string() + "'"), 2);
}

TEST_F(Program, AWindowWithoutADisplayIsRefusedWithTheWayOut)
{
    // No script is given, since the program has to stop before it would need one. The exit code is
    // 1 here, where bad flags give 2.
    EXPECT_EQ(run("", Window::Asked), 1);
    EXPECT_NE(output().find("--headless"), std::string::npos) << output();
    // Only the app's own words: no library complains about a runtime folder it could do without.
    EXPECT_EQ(output().find("XDG_RUNTIME_DIR"), std::string::npos) << output();
}

} // namespace
} // namespace wk
