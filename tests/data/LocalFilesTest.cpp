/*
 * Checks the text files kept in the documents folder: their creation, the favourites list and the
 * lists of seen seeds. Each test gets its own folder and compares the exact file text, since that
 * format is what later reads depend on. Favourites are stored one per line as tagged values that
 * end in "_", appended at the end and read back from the last line to the first. Seen keys are
 * stored between dots, one per line.
 */
#include "data/LocalFiles.hpp"
#include "data/FavouritesFile.hpp"
#include "data/SeenList.hpp"
#include "platform/core/TextFile.hpp"

#include "tests/data/TestFolder.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

class LocalFilesTest : public ::testing::Test {
protected:
    // The marker tells a file that isn't there from one that is empty.
    std::string read(const std::string& name) { return readTextFile(folder.path() / name).value_or("<missing>"); }
    void write(const std::string& name, const std::string& text) { replaceTextFile(folder.path() / name, text); }

    testing::TestFolder folder;
};

TEST_F(LocalFilesTest, CreateLocalFilesOnlyFillsWhatIsMissing)
{
    createLocalFiles(folder.path());
    for (const char* name : {"iOS.txt", "PC.txt", "Xbox.txt", "favs.txt"})
        EXPECT_EQ(read(name), "") << name;
    EXPECT_EQ(read("hasRated.txt"), "f10 false 1");

    // Both files now differ from their initial text, so a second call that rewrote them would
    // show.
    write("PC.txt", ".5.\n");
    write("hasRated.txt", "true");
    createLocalFiles(folder.path());
    EXPECT_EQ(read("PC.txt"), ".5.\n");
    EXPECT_EQ(read("hasRated.txt"), "true");
}

TEST_F(LocalFilesTest, FavouritesReadNewestFirstAndSkipLinesWithoutPlatform)
{
    EXPECT_TRUE(readFavourites(folder.path()).empty());
    write("favs.txt", "");
    EXPECT_TRUE(readFavourites(folder.path()).empty());

    // The tags may stand in any order, as the iOS line shows. The blank line and the one without a
    // P: tag give no record.
    write("favs.txt", "P:PC_V:1.8_I:57_H:Big cave_S:abc_\n\nnot a favourite\nS:x_I:7_H:B_V:0.9_P:iOS_\nP:Xbox_I:3\n");
    auto records = readFavourites(folder.path());
    ASSERT_EQ(records.size(), 3u);
    // nr counts the favourites from the top of the file, skipped lines left out, so the newest has
    // the highest.
    EXPECT_EQ(records[0].nr, 3);
    EXPECT_EQ(records[0].platform, "Xbox");
    EXPECT_EQ(records[0].id, ""); // no "_" after the id
    EXPECT_EQ(records[1].nr, 2);
    EXPECT_EQ(records[1].platform, "iOS");
    EXPECT_EQ(records[1].version, "0.9");
    EXPECT_EQ(records[1].id, "7");
    EXPECT_EQ(records[1].seed, "x");
    EXPECT_EQ(records[2].nr, 1);
    EXPECT_EQ(records[2].header, "Big cave");
    EXPECT_EQ(records[2].seed, "abc");
}

TEST_F(LocalFilesTest, AddTestAndRemoveFavourites)
{
    const FavouriteRecord cave{0, "PC", "57", "1.8", "Big cave", "abc"};
    // The header and seed hold characters special to regular expressions, so removal has to take
    // them literally.
    const FavouriteRecord other{0, "PC", "5", "1.8", "Small (cave)?", "a.*c"};
    ASSERT_TRUE(addFavourite(folder.path(), cave));
    EXPECT_EQ(read("favs.txt"), "P:PC_V:1.8_I:57_H:Big cave_S:abc_\n");
    // The same favourite now stands in the file twice, and one removal must take out both while
    // keeping the foreign line.
    write("favs.txt", "keep me\n" + read("favs.txt") + favouriteLine(other) + favouriteLine(cave));

    EXPECT_TRUE(isFavourite(folder.path(), "PC", "1.8", "57"));
    EXPECT_TRUE(isFavourite(folder.path(), "PC", "1.8", "5"));
    // "7" is the tail of the stored id "57"; only a whole id may match.
    EXPECT_FALSE(isFavourite(folder.path(), "PC", "1.8", "7"));
    EXPECT_FALSE(isFavourite(folder.path(), "iOS", "1.8", "57"));

    ASSERT_TRUE(removeFavourite(folder.path(), cave));
    EXPECT_EQ(read("favs.txt"), "keep me\n" + favouriteLine(other));
    ASSERT_TRUE(removeFavourite(folder.path(), other));
    EXPECT_EQ(read("favs.txt"), "keep me\n");
}

TEST_F(LocalFilesTest, ACopyJoinedByTakingOutAnotherGoesToo)
{
    // A damaged file: a copy of the line sits inside a broken one that becomes a whole copy without it.
    const FavouriteRecord cave{0, "PC", "57", "1.8", "Big cave", "abc"};
    const std::string line = favouriteLine(cave);
    // The first 6 characters are "P:PC_V" and the rest starts at ":1.8_". Once the whole copy
    // between them is gone the two halves meet as a new copy, so a single pass would leave one
    // behind.
    write("favs.txt", "keep me\n" + line.substr(0, 6) + line + line.substr(6));

    ASSERT_TRUE(removeFavourite(folder.path(), cave));
    EXPECT_FALSE(isFavourite(folder.path(), "PC", "1.8", "57"));
    EXPECT_EQ(read("favs.txt"), "keep me\n");
}

TEST_F(LocalFilesTest, AFavouriteChangeReportsWhetherTheFileTookIt)
{
    const FavouriteRecord cave{0, "PC", "57", "1.8", "Big cave", "abc"};
    // Nothing to take out of a file that isn't there.
    EXPECT_TRUE(removeFavourite(folder.path(), cave));
    // /dev/full answers every write with ENOSPC, as a full documents folder does.
    std::filesystem::create_symlink("/dev/full", folder.path() / "favs.txt");
    // The link can be opened but takes no data, so the failure shows only if the outcome of the
    // write itself is checked.
    EXPECT_FALSE(addFavourite(folder.path(), cave));
    std::filesystem::remove(folder.path() / "favs.txt");
    write("favs.txt", favouriteLine(cave));
    // Removal writes the new text to favs.txt.new before it replaces the list, so blocking that
    // file makes it fail with the old list intact.
    std::filesystem::create_symlink("/dev/full", folder.path() / "favs.txt.new");
    EXPECT_FALSE(removeFavourite(folder.path(), cave));
    EXPECT_EQ(read("favs.txt"), favouriteLine(cave));
    // exists() follows links and /dev/full exists, so this also proves that the link itself was
    // cleared away.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "favs.txt.new"));
}

TEST_F(LocalFilesTest, AFavouriteWhoseValuesDoNotSurviveTheLineCanStillBeRemoved)
{
    // The "_" in the header ends the value early when the line is read back, and the line break in
    // the seed would split the line if written as it is.
    const FavouriteRecord odd{0, "iOS", "9", "0.9", "Cave_with S:tag", "line\nfeed"};
    ASSERT_TRUE(addFavourite(folder.path(), odd));
    addFavourite(folder.path(), {0, "iOS", "19", "0.9", "Other", "o"});
    EXPECT_EQ(read("favs.txt").find("line\nfeed"), std::string::npos);

    auto records = readFavourites(folder.path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].header, "Cave");
    // Removal is given the record as it was read, with its header cut to "Cave", and must still
    // find the line. The id 19 ends in 9 too and has to stay.
    ASSERT_TRUE(removeFavourite(folder.path(), records[1]));
    EXPECT_EQ(read("favs.txt"), "P:iOS_V:0.9_I:19_H:Other_S:o_\n");
}

TEST_F(LocalFilesTest, SeenListsMatchWholeKeys)
{
    createLocalFiles(folder.path());
    ASSERT_TRUE(markSeen(folder.path(), "PC", seenKey(112, SeedOrigin::Catalogue)));
    EXPECT_EQ(read("PC.txt"), ".112.\n");
    // The key is looked up with its dots: ".12." does not occur in ".112.", though "12" does.
    EXPECT_FALSE(isSeen(readSeenList(folder.path(), "PC"), "12"));
    markSeen(folder.path(), "PC", "12");
    markSeen(folder.path(), "PC", "12");
    // Marking the same key twice stores it once.
    EXPECT_EQ(read("PC.txt"), ".112.\n.12.\n");

    markSeen(folder.path(), "iOS", seenKey(12, SeedOrigin::UserUpload));
    std::string ios = readSeenList(folder.path(), "iOS");
    // Uploads get a "u" before the number, so upload 12 and catalogue seed 12 stay apart.
    EXPECT_EQ(ios, ".u12.\n");
    EXPECT_TRUE(isSeen(ios, "u12"));
    EXPECT_FALSE(isSeen(ios, "12"));
    // The platform chooses the file to write, so a name with a path in it is refused.
    EXPECT_FALSE(markSeen(folder.path(), "../PC", "1"));
}

} // namespace
} // namespace wk
