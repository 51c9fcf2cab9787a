// Two copies of the real executable on one data folder: the second is refused with one line (or
// plays without saving when asked), and the preferences file the first keeps writing parses at
// every read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.hpp"
#include "support/temp_dir.hpp"

// POSIX leaves it to the program to declare this; start passes it on so that each copy inherits
// the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A pid of -1 means the process did not start. A started one has to be reaped exactly once, by
// wait_for or by an exited call that returns true.
struct Child {
    pid_t pid = -1;
    fs::path err;
};

// The argv pointers refer into args, this function's own copy, so they stay valid through the
// spawn. The executable's path goes in front and serves both as argv[0] and as the file to run.
Child start(std::vector<std::string> args, const fs::path& err_file) {
    args.insert(args.begin(), CHEETAH_EXE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Child c{-1, err_file};
    // posix_spawn returns an error number instead of setting errno, and pid is unspecified after a
    // failure, so it is put back to -1 for the caller's check.
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// Blocks until the process ends. A death by signal becomes 128 plus its number, so SIGKILL (9)
// gives 137 and can't pass for a plain 0 or 2; a child already reaped gives -1.
int wait_for(const Child& c) {
    int status = 0;
    if (::waitpid(c.pid, &status, 0) != c.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// With WNOHANG, waitpid returns 0 while the child still runs, so the result is false and code is
// left alone. True means the child has been reaped and must not be waited for again.
bool exited(const Child& c, int& code) {
    int status = 0;
    if (::waitpid(c.pid, &status, WNOHANG) != c.pid) return false;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::string text_of(const fs::path& p) {
    return eng::read_text_file(p).text;
}

TEST(DataFolderTest, ASecondCopyIsRefusedAndTheFirstCopysSavesAlwaysParse) {
    test_support::TempDir dir;
    const fs::path data = dir / "data";
    // The first copy changes a preference every frame, so saves (each synced to disk, a few
    // milliseconds) follow one another for a few seconds.
    constexpr int kWrites = 400;
    {
        std::ofstream script(dir / "writer.script");
        for (int i = 0; i < kWrites; ++i) script << "set-pref Counter " << i << "\nframes 1\n";
    }
    const Child first = start(
        {"--headless", "--data-dir", data.string(), "--script", (dir / "writer.script").string()},
        dir / "first.err");
    ASSERT_GT(first.pid, 0);
    const fs::path prefs = data / "prefs.json";
    // Waits up to 2000 x 5 ms, ten seconds, so the other copies start only once the first has
    // written to the folder.
    for (int i = 0; i < 2000 && !fs::exists(prefs); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(prefs)) << text_of(dir / "first.err");

    const Child second = start({"--headless", "--data-dir", data.string(), "--max-seconds", "1"},
                               dir / "second.err");
    const Child watcher =
        start({"--headless", "--data-dir", data.string(), "--max-seconds", "1", "--no-save"},
              dir / "watcher.err");
    int reads = 0, torn = 0, code = 0;
    bool first_done = false;
    // The exit check comes before the read limit, so first_done is right whichever of the two ends
    // the loop.
    while (!(first_done = exited(first, code)) && reads < 200000) {
        const auto r = eng::read_json_file(prefs);
        ++reads;
        if (r.status != eng::ReadStatus::Ok || !r.value.is_object()) ++torn;
    }
    // Reached with first_done false only when the read limit ended the loop; after a successful
    // exited, wait_for would return -1.
    if (!first_done) code = wait_for(first);
    EXPECT_EQ(code, 0) << text_of(dir / "first.err");
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // Without a fair number of reads, zero torn ones would prove little.
    EXPECT_GT(reads, 100);

    EXPECT_EQ(wait_for(second), 2);
    const std::string refusal = text_of(dir / "second.err");
    // A find result of 0 means the message starts with this text, which must also name the first
    // copy's process id.
    EXPECT_EQ(refusal.find("cheetah: the data folder " + data.string() +
                           " is in use by another copy of the game (process " +
                           std::to_string(first.pid) + ")"),
              0u)
        << refusal;
    EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;

    EXPECT_EQ(wait_for(watcher), 0) << text_of(dir / "watcher.err");

    // The first copy's last save is whole, and nothing was left beside it.
    const auto last = eng::read_json_file(prefs);
    ASSERT_EQ(last.status, eng::ReadStatus::Ok);
    // The script sets 0 to 399, so 399 must be the value kept; a missing key gives -1 and fails.
    EXPECT_EQ(last.value.value("Counter", -1), kWrites - 1);
    for (auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

    // Once it is gone the folder is free again.
    EXPECT_EQ(wait_for(start({"--headless", "--data-dir", data.string(), "--max-seconds", "0.1"},
                             dir / "third.err")),
              0)
        << text_of(dir / "third.err");
}

}  // namespace
