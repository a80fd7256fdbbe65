/*
 * Checks which Chatlogs folders the search picks in a home folder built for each test. make_logs()
 * lays out a folder, with or without a log of a given write time, and find_chat_logs() gets the
 * places to search and the time since which a log counts as in use. The folders written since that
 * time are all taken; failing that the one with the newest log, then an empty one, and otherwise
 * an error tells where it looked. A configured folder replaces the whole search.
 */
#include "platform/chatlogs/chat_logs_folder.hpp"

#include <gtest/gtest.h>

#include "chatlogs/log_files.hpp"
#include "core/scratch_dir.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScratchDir;
using Clock = std::chrono::system_clock;

// Has to stay relative: joining an absolute path with / would throw away the folder in front of
// it.
const fs::path LOGS = fs::path("EVE") / "logs" / "Chatlogs";

// A Chatlogs folder under `home`, holding one log last written at `written` (or none).
fs::path make_logs(const fs::path& home, const fs::path& under, std::optional<Clock::time_point> written) {
    const fs::path folder = home / under / LOGS;
    fs::create_directories(folder);
    if (written) {
        const fs::path log = folder / "Local_20261217_110512_2112345678.txt";
        // The content is not real log text. What these tests vary is whether a log exists and when
        // it was last written.
        testing::append(log, "x");
        // Set after the write, because writing moves the time to the present.
        testing::set_mtime(log, *written);
    }
    return folder;
}

// None written since the downtime: the one with the newest log, wherever it is.
TEST(FindChatLogs, WhenNoneWasWrittenSinceTheDowntimeTheNewestWins) {
    const auto now = Clock::now();
    const fs::path steamapp = fs::path("steamapps/compatdata/8500/pfx/drive_c/users/steamuser/Documents");
    struct Case {
        const char* what;
        fs::path newest_under;  // relative to home, or absolute for a further Steam library
        bool extra_library;
    };
    const Case cases[] = {
        {"Documents", "Documents", false},
        {"Wine, My Documents", ".wine/drive_c/users/mark/My Documents", false},
        {"Steam", fs::path(".local/share/Steam") / steamapp, false},
        {"~/.steam/steam", fs::path(".steam/steam") / steamapp, false},
        {"Steam's Flatpak", fs::path(".var/app/com.valvesoftware.Steam/.local/share/Steam") / steamapp, false},
        {"a further Steam library", fs::path("library") / steamapp, true},
        {"the game's Flatpak",
         ".var/app/com.eveonline.EveOnline/data/staging_prefix/drive_c/users/steamuser/Documents", false},
        {"Lutris", "Games/eve-online/drive_c/users/mark/Documents", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir home;
        // Older logs in two other places, and an empty Chatlogs folder in a third.
        make_logs(home.path(), "Documents", now - 3h);
        make_logs(home.path(), ".wine/drive_c/users/mark/Documents", now - 2h);
        make_logs(home.path(), "Games/eve-online/drive_c/users/other/Documents", std::nullopt);
        // The folder "library" is not one of the usual places, so only the path written into
        // libraryfolders.vdf can lead the search there.
        if (c.extra_library) {
            fs::create_directories(home / ".local/share/Steam/steamapps");
            testing::append(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
                            "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + (home / "library").string() +
                                "\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n");
        }
        // In the "Documents" case this is the folder already made above. Its log gets a second "x"
        // and the new time, so it goes from 3 h old to the newest.
        const fs::path expected = make_logs(home.path(), c.newest_under, now - 1min);
        // Passing `now` as the downtime puts even the log of a minute ago before it, which forces
        // the choice of the newest. The search takes the home folder, the XDG data folder, the XDG
        // documents folder and the configured folder, in that order.
        const auto found = find_chat_logs({home.path(), {}, {}, {}}, now);
        ASSERT_TRUE(found.ok()) << found.error();
        ASSERT_EQ(found->size(), 1u);
        EXPECT_EQ(found->front().folder, expected);
        ASSERT_TRUE(found->front().newest.has_value());
        // The two seconds leave room for rounding when the time passes through the file system.
        EXPECT_LT(std::chrono::abs(*found->front().newest - (now - 1min)), 2s);
    }
}

// Two game clients in two prefixes: both folders are read; one not written since is not.
TEST(FindChatLogs, EveryPrefixWrittenSinceTheDowntimeIsRead) {
    const auto since = Clock::now() - 2h;
    ScratchDir home;
    const fs::path documents = make_logs(home.path(), "Documents", since + 1min);
    // One minute before the limit is too old, while one minute after it, as in Documents, is
    // enough. The third folder has no log and so no time to compare.
    make_logs(home.path(), ".wine/drive_c/users/mark/Documents", since - 1min);
    make_logs(home.path(), ".wine/drive_c/users/mark/My Documents", std::nullopt);
    const fs::path lutris = make_logs(home.path(), "Games/eve-online/drive_c/users/mark/Documents", since + 1h);
    const auto found = find_chat_logs({home.path(), {}, {}, {}}, since);
    ASSERT_TRUE(found.ok()) << found.error();
    std::vector<fs::path> folders;
    for (const auto& f : *found) folders.push_back(f.folder);
    // The Lutris log is the newer by 59 minutes, yet its folder comes second: the order follows
    // the places searched, not the write times.
    EXPECT_EQ(folders, (std::vector<fs::path>{documents, lutris}));  // in the order looked at
}

TEST(FindChatLogs, AnEmptyFolderIsTakenWhenNoneHasLogs) {
    ScratchDir home;
    const fs::path folder = make_logs(home.path(), ".wine/drive_c/users/mark/Documents", std::nullopt);
    const auto found = find_chat_logs({home.path(), {}, {}, {}}, Clock::now());
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().folder, folder);
    // Callers have to expect a chosen folder without a newest time.
    EXPECT_FALSE(found->front().newest.has_value());
}

TEST(FindChatLogs, NoneFoundSaysWhereItLookedAndWhatToSwitchOn) {
    ScratchDir home;
    fs::create_directories(home / ".wine/drive_c/users/mark");  // a prefix, but the game never logged
    const auto found = find_chat_logs({home.path(), {}, {}, {}}, Clock::now());
    ASSERT_FALSE(found.ok());
    EXPECT_NE(found.error().find("Log chat to file"), std::string::npos);
    // Neither this folder nor the one under .wine exists. The error has to name them all the same,
    // so that a user can see where logs were expected.
    EXPECT_NE(found.error().find((home / "Documents" / LOGS).string()), std::string::npos);
    EXPECT_NE(found.error().find((home / ".wine/drive_c/users/mark/Documents" / LOGS).string()), std::string::npos);
    EXPECT_NE(found.error().find("compatdata/8500"), std::string::npos);
}

TEST(FindChatLogs, AConfiguredFolderIsTheOnlyOneRead) {
    ScratchDir home;
    // This log would win an ordinary search, which makes it the proof that the configured folder
    // below, though empty, is taken instead.
    make_logs(home.path(), "Documents", Clock::now());
    fs::create_directories(home / "mine");
    const auto used = find_chat_logs({home.path(), {}, {}, (home / "mine").string()}, Clock::now() - 1h);
    ASSERT_TRUE(used.ok());
    ASSERT_EQ(used->size(), 1u);
    EXPECT_EQ(used->front().folder, home / "mine");
    // A configured folder that is missing is an error. The search must not fall back to Documents,
    // which still has its log.
    const auto missing = find_chat_logs({home.path(), {}, {}, (home / "nowhere").string()}, Clock::now());
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("nowhere"), std::string::npos);
}

TEST(FindChatLogs, XdgFoldersAreLookedAtFirst) {
    ScratchDir home;
    const fs::path docs = make_logs(home.path(), "Dokumente", Clock::now());
    // "Dokumente" is known only through the third field, the XDG documents folder.
    const auto found = find_chat_logs({home.path(), {}, home / "Dokumente", {}}, Clock::now() - 1h);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().folder, docs);
    // Nothing exists under home / "data", so the candidate carries the literal "<user>" where a
    // user folder's name would go.
    const auto places = chat_logs_candidates({home.path(), home / "data", {}, {}});
    EXPECT_NE(std::find(places.begin(), places.end(),
                        home / "data/Steam/steamapps/compatdata/8500/pfx/drive_c/users/<user>/Documents" / LOGS),
              places.end());
}

}  // namespace
}  // namespace vigilor::chatlogs
