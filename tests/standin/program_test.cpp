// The vigilor-standin program as a subprocess: port file, generated pilots, log, summary on SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which port_of then turns into port 0.
std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the number after the first "key=" in the text. stoi stops at the first character that is
// not a digit, so whatever follows the port needs no trimming.
int port_of(const std::string& ports, const std::string& key) {
    auto at = ports.find(key + "=");
    return at == std::string::npos ? 0 : std::stoi(ports.substr(at + key.size() + 1));
}

TEST(StandinProgram, ServesGeneratedPilotsAndSumsUpOnSigterm) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("standin-program-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string port_file = (dir / "ports").string(), log = (dir / "log").string(), out = (dir / "out").string();
    std::vector<std::string> args = {VIGILOR_STANDIN_EXE, "--plain", "--generate", "3",
                                     "--port-file", port_file, "--log", log};
    // These pointers lead into the strings held by args, so args must stay alive and unchanged
    // until the spawn; the null entry marks the end of the list for the new process.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to a file because the summary is read from there after it
    // exits.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The ports are known only once the program has written them, so this polls for up to 200 × 50
    // ms = 10 s and goes on as soon as the file appears.
    for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string ports = read_all(port_file);
    httplib::Client esi("127.0.0.1", port_of(ports, "esi_port"));
    httplib::Client zkill("127.0.0.1", port_of(ports, "zkill_port"));
    zkill.set_default_headers({{"User-Agent", "standin-test"}});

    auto ids = esi.Post("/universe/ids/", R"(["Pilot 00002"])", "application/json");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->body, R"({"characters":[{"id":2120000002,"name":"Pilot 00002"}]})");
    auto kills = zkill.Get("/api/kills/characterID/2120000002/");
    ASSERT_TRUE(kills);
    EXPECT_EQ(nlohmann::json::parse(kills->body).size(), 5u);

    // Waiting for the exit before reading the output and the log means both are finished by then,
    // and it also reaps the child. WIFEXITED with status 0 shows that the signal was handled,
    // since a process killed by SIGTERM would not count as exited.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(read_all(out).find("standin summary: requests=2 esi=1 zkill=1"), std::string::npos) << read_all(out);
    std::string lines = read_all(log);
    EXPECT_NE(lines.find("esi 127.0.0.1:"), std::string::npos);
    EXPECT_NE(lines.find("GET /api/kills/characterID/2120000002/ 200 user-agent=\"standin-test\""), std::string::npos) << lines;
    fs::remove_all(dir);
}

}  // namespace
