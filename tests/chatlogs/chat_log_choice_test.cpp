// Which logs the reader reads: chosen by the channel in their file names, before any is opened.
#include <sys/inotify.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <set>

#include "chatlogs/reader_harness.hpp"
#include "platform/chatlogs/chat_log_reader.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::header;
using testing::message;
using testing::ScratchDir;
using ::testing::UnorderedElementsAre;

// Every file of a folder opened by anyone, as inotify tells it.
class Opens {
public:
    explicit Opens(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
    }
    ~Opens() { ::close(fd_); }
    Opens(const Opens&) = delete;
    Opens& operator=(const Opens&) = delete;

    // The names opened so far (the events of an open are queued before the open returns).
    const std::set<std::string>& names() {
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->len > 0) names_.insert(e->name);
            }
        }
        return names_;
    }

private:
    int fd_;
    std::set<std::string> names_;
};

// Logs of several channels; the others' are not even chat logs, so that opening one would be
// said in the diagnostics.
struct Folder {
    explicit Folder(const ScratchDir& dir) {
        for (const char* channel : {"Local", "Lokal", "delve.intel", "Standing Fleet"})
            append(dir / (std::string(channel) + "_20261217_110512_1.txt"),
                   header(channel == std::string("Local") || channel == std::string("Lokal") ? "local" : "-1",
                          channel, "One", Clock::now()) +
                       message(Clock::now(), "A", std::string("in ") + channel));
        for (const char* other : {"Corp", "Alliance", "Fleet", "Private Chat (Kel Marrow)"})
            append(dir / (std::string(other) + "_20261217_110512_1.txt"), "not for us\r\n");
        corp.open(dir / "Corp_20261217_110512_1.txt", std::ios::binary | std::ios::app);
    }
    std::ofstream corp;  // kept open, to write to it without an open the count would see
};

TEST(ChannelChoice, OnlyTheChosenChannelsLogsAreEverOpened) {
    struct Case {
        const char* what;
        std::vector<std::string> intel_channels;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"the channels holding \"intel\"", {}, {"in Local", "in Lokal", "in delve.intel"}},
        {"the channels named", {"standing fleet"}, {"in Local", "in Lokal", "in Standing Fleet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        testing::CapturedDiagnostics diagnostics;
        Folder folder(dir);
        Opens opens(dir.path());
        testing::ReaderRun run(dir);
        ChatLogReaderOptions options;
        options.channels = local_and_intel_channels(c.intel_channels);
        run.start(std::move(options));
        EXPECT_THAT(testing::texts(run.sync()), ::testing::UnorderedElementsAreArray(c.read));
        // Written to, and a new log begun, while the reader runs (neither opened here: the
        // first was opened before the count began, the other is moved in).
        folder.corp << "still not for us\r\n" << std::flush;
        append(dir / "corp.tmp", "a new one\r\n");
        fs::rename(dir / "corp.tmp", dir / "Corp_20261217_120000_1.txt");
        run.sync();
        for (const auto& name : opens.names()) {
            if (name == "corp.tmp") continue;  // written here
            const auto parsed = parse_log_file_name(name);
            ASSERT_TRUE(parsed.has_value()) << name;
            EXPECT_TRUE(parsed->channel == "~sync" || local_and_intel_channels(c.intel_channels)(parsed->channel))
                << name << " was opened";
        }
        EXPECT_EQ(opens.names().count("Local_20261217_110512_1.txt"), 1u);
        EXPECT_EQ(diagnostics.count("Corp"), 0u);
        EXPECT_EQ(diagnostics.count("chat logs"), 0u);
    }
}

// A change of the intel channels while reading: the logs of the channels left are left, those
// of the channels taken up read back from their end as at start.
TEST(ChannelChoice, ANewChoiceTakesEffectWhileRunning) {
    ScratchDir dir;
    Folder folder(dir);
    Opens opens(dir.path());
    testing::ReaderRun run(dir);
    run.start();
    EXPECT_THAT(testing::texts(run.sync()), UnorderedElementsAre("in Local", "in Lokal", "in delve.intel"));
    EXPECT_EQ(opens.names().count("Standing Fleet_20261217_110512_1.txt"), 0u);

    run.reader->choose_channels(testing::with_sync(local_and_intel_channels({"Standing Fleet"})));
    append(dir / "delve.intel_20261217_110512_1.txt", message(Clock::now(), "A", "left behind"));
    append(dir / "Local_20261217_110512_1.txt", message(Clock::now(), "A", "Local goes on"));
    run.until([](const std::vector<ChatMessage>& got) {
        return std::any_of(got.begin(), got.end(), [](const ChatMessage& m) { return m.text == "in Standing Fleet"; });
    });
    append(dir / "delve.intel_20261217_110512_1.txt", message(Clock::now(), "A", "left behind too"));
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ::testing::Contains("in Standing Fleet"));
    EXPECT_THAT(testing::texts(got), ::testing::Contains("Local goes on"));
    EXPECT_THAT(testing::texts(got), ::testing::Not(::testing::Contains("left behind too")));
    EXPECT_EQ(run.reader->status().files_followed, 4u);  // Local, Lokal, Standing Fleet, sync
}

TEST(ChannelChoice, LocalIsKnownByItsFileNameInTheLanguagesWeAreSureOf) {
    for (const char* name : {"Local", "Lokal"}) EXPECT_TRUE(is_local_channel_name(name)) << name;
    for (const char* name : {"local", "Local ", "delve.intel", "Locale", ""}) EXPECT_FALSE(is_local_channel_name(name)) << name;
    const ChannelChoice defaults = local_and_intel_channels({});
    for (const char* name : {"Local", "Lokal", "delve.intel", "Intel North", "BRAVE INTEL"}) EXPECT_TRUE(defaults(name)) << name;
    for (const char* name : {"Corp", "Alliance", "Fleet", "Help"}) EXPECT_FALSE(defaults(name)) << name;
}

}  // namespace
}  // namespace vigilor::chatlogs
