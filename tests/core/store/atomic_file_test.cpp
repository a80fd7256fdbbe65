// Replacing files: a failed save leaves the old file as it was and no temporary behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/store/atomic_file.hpp"
#include "core/store/store_files.hpp"
#include "core/scratch_dir.hpp"

using namespace vigilor;
using vigilor::testing::ScratchDir;

// The old text is longer than the new one, so writing over it without truncation would leave a
// tail. Mode 0640 shows that the replacement takes the permissions of the old file.
TEST(AtomicFile, ReplacesWholeFileAndKeepsItsPermissions) {
    ScratchDir dir;
    dir.write("a.json", "old and longer");
    ::chmod((dir / "a.json").c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(dir / "a.json", "new"));
    EXPECT_EQ(dir.read("a.json"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.json"});
}

TEST(AtomicFile, MissingDirectoryGivesTheSystemText) {
    ScratchDir dir;
    const auto r = write_file_atomically(dir / "absent" / "a.json", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(AtomicFile, FailedRenameLeavesOldTargetAndNoTemporary) {
    ScratchDir dir;
    // A non-empty directory cannot be replaced by a file: everything up to the rename succeeds.
    std::filesystem::create_directories(dir / "pilots.json" / "inside");
    const auto r = save_pilots(dir.path(), {});
    ASSERT_FALSE(r);
    // Only some text is asked for, not a particular wording.
    EXPECT_FALSE(r.error().empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pilots.json" / "inside"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pilots.json"});
}

TEST(AtomicFile, ReadOnlyDirectoryLeavesOldFileByteIdentical) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ScratchDir dir;
    // The directory becomes 0555 next: its files can be read but no entry can be created, so the
    // save fails before the target is touched.
    dir.write("ship_map.dat", R"({"587":"Rifter"})");
    ::chmod(dir.path().c_str(), 0555);
    Locked<ShipMap> ships(ShipMap{{1, "x"}});
    const auto r = save_ships(dir.path(), ships);
    ::chmod(dir.path().c_str(), 0755);
    // The permissions are put back before the first assertion, because a failing ASSERT leaves the
    // test at once.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Permission denied");
    EXPECT_EQ(dir.read("ship_map.dat"), R"({"587":"Rifter"})");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ship_map.dat"});
}

TEST(AtomicFile, ReadTellsMissingFromUnreadable) {
    ScratchDir dir;
    EXPECT_EQ(read_whole_file(dir / "none").kind, FileText::Kind::Missing);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(read_whole_file(dir / "folder").kind, FileText::Kind::Unreadable);
    // The length 3 is needed: built from the bare literal, the string would end at the zero byte
    // and hold only "a".
    dir.write("f", std::string("a\0b", 3));
    const FileText f = read_whole_file(dir / "f");
    EXPECT_EQ(f.kind, FileText::Kind::Read);
    EXPECT_EQ(f.text(), std::string_view("a\0b", 3));
}

TEST(AtomicFile, WriterDroppedBeforeCommitChangesNothing) {
    ScratchDir dir;
    dir.write("pilots.json", "[]");
    {
        // The inner block ends the writer's life after a partial write and without a commit.
        auto writer = AtomicFileWriter::begin(dir / "pilots.json");
        ASSERT_TRUE(writer);
        writer->write("[{\"half\": ");
    }
    EXPECT_EQ(dir.read("pilots.json"), "[]");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pilots.json"});
}

TEST(AtomicFile, LargeFileReadsWhole) {
    ScratchDir dir;
    // 9u << 20 is 9,437,184 bytes. The single 'y' makes the content uneven, so the comparison
    // checks more than the length.
    std::string big(9u << 20, 'x');
    big[12345] = 'y';
    dir.write("big", big);
    EXPECT_EQ(read_whole_file(dir / "big").text(), big);
}
