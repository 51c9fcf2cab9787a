/*
 * Checks a preferences store kept in a JSON file: what is set and flushed must be there after
 * reopening, and bad files or failed writes must cost as little as possible. Most tests change a
 * store in memory, flush it, then open the same path again and read back what reached the disk.
 * The error log is part of what is tested, with exact counts of messages, so tests that go through
 * several bad files clear it before each one. The last test kills a writing child process again
 * and again and checks that the file holds one complete content.
 */
#include "engine/prefs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

#include "engine/log.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Preferences;
using test_support::TempDir;

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is written out before the next line runs.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Lines gather until the log is cleared, so a count that stays at one shows that later steps
// reported nothing new.
std::vector<std::string> errors() {
    return test_support::log_lines(eng::LogLevel::Error);
}

// dir has to be declared before file, because members are initialized in that order and file is
// built from it. Nothing creates the file itself, so a test starts without one.
class PreferencesTest : public test_support::QuietLogTest {
  protected:
    TempDir dir;
    fs::path file = dir / "prefs.json";
};

TEST_F(PreferencesTest, ValuesSurviveReopen) {
    using Value = std::variant<int, std::string>;
    // Covers the ends of the int range, an empty text and an empty key, and characters that need
    // escaping in JSON, in keys as well as in values.
    const std::vector<std::pair<std::string, Value>> table = {
        {"Coins", 0},
        {"negative", -1},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"GameId", std::string("abc-123")},
        {"empty text", std::string("")},
        {"utf8", std::string("Gepard \xC3\xBC \xE7\x8C\x8E\xE8\xB1\xB9 \xF0\x9F\x90\x86")},
        {"escapes", std::string("\"quoted\"\n\ttab\\ \x01")},
        {"", std::string("empty key")},
        {"key with \"quotes\", \\ and\nnewline", 7},
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", 42},
        {"Player0", 1},
    };
    {
        // This store ends with the block, so the values read afterwards can only come from the
        // file.
        auto prefs = Preferences::open(file);
        for (auto& [key, value] : table) {
            if (auto* i = std::get_if<int>(&value))
                prefs.set_int(key, *i);
            else
                prefs.set_string(key, std::get<std::string>(value));
        }
        ASSERT_TRUE(prefs.dirty());
        ASSERT_TRUE(prefs.flush());
        EXPECT_FALSE(prefs.dirty());
    }
    auto prefs = Preferences::open(file);
    for (auto& [key, value] : table) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(prefs.has_key(key));
        // The defaults 99 and "def" are not in the table, so a value that was lost cannot pass as
        // one that was read.
        if (auto* i = std::get_if<int>(&value))
            EXPECT_EQ(prefs.get_int(key, 99), *i);
        else
            EXPECT_EQ(prefs.get_string(key, "def"), std::get<std::string>(value));
    }
    EXPECT_FALSE(prefs.has_key("missing"));
    EXPECT_EQ(prefs.get_int("missing"), 0);
    EXPECT_EQ(prefs.get_string("missing", "d"), "d");
    EXPECT_TRUE(errors().empty());
}

TEST_F(PreferencesTest, DeletionsAndInvalidUtf8Persist) {
    {
        auto prefs = Preferences::open(file);
        prefs.set_int("gone", 1);
        prefs.set_int("kept", 2);
        // The literal is split because a hex escape takes every hex digit after it: written
        // together, the letters b and c would become part of the escapes.
        prefs.set_string("bad bytes",
                         "a\xFF"
                         "b\xC0\xAF"
                         "c");
        prefs.set_int("bad key \xFE", 5);
        prefs.delete_key("gone");
        // Each invalid byte reads back as the three-byte replacement character, so FF gives one
        // and C0 AF gives two. This holds already before the flush, so memory and file agree.
        EXPECT_EQ(prefs.get_string("bad bytes"),
                  "a\xEF\xBF\xBD"
                  "b\xEF\xBF\xBD\xEF\xBF\xBD"
                  "c");
        ASSERT_TRUE(prefs.flush());
    }
    auto prefs = Preferences::open(file);
    EXPECT_FALSE(prefs.has_key("gone"));
    EXPECT_EQ(prefs.get_int("kept"), 2);
    EXPECT_EQ(prefs.get_int("bad key \xFE"), 5);  // found by the same bytes it was stored with
    EXPECT_EQ(prefs.get_string("bad bytes"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD"
              "c");
    // Deleting changes only the store in memory; the flush is what empties the file for the next
    // open.
    prefs.delete_all();
    ASSERT_TRUE(prefs.flush());
    EXPECT_FALSE(Preferences::open(file).has_key("kept"));
}

TEST_F(PreferencesTest, FlushWritesOnlyChanges) {
    auto prefs = Preferences::open(file);
    prefs.set_int("a", 1);
    ASSERT_TRUE(prefs.flush());
    // With the file gone, a flush that writes would bring it back, so its absence shows that
    // nothing was written.
    fs::remove(file);
    prefs.set_int("a", 1);       // same value: nothing changed
    prefs.delete_key("absent");  // nothing to delete
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(fs::exists(file));
    prefs.set_int("a", 2);
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(PreferencesTest, InMemoryStoreNeedsNoFile) {
    // A store made without a path still tracks changes: flush() succeeds and clears the dirty mark
    // though there is nowhere to write.
    Preferences prefs;
    prefs.set_string("k", "v");
    EXPECT_TRUE(prefs.dirty());
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(prefs.get_string("k"), "v");
}

TEST_F(PreferencesTest, TypeMismatchReadsDefault) {
    Preferences prefs;
    prefs.set_int("n", 5);
    prefs.set_string("s", "12");
    // Reading with the wrong type gives the default and never converts, so the text "12" is not
    // read as a number. The key still counts as present.
    EXPECT_EQ(prefs.get_string("n", "def"), "def");
    EXPECT_EQ(prefs.get_int("s", 7), 7);
    EXPECT_TRUE(prefs.has_key("n"));
    prefs.set_string("n", "now a text");  // a set replaces the type as well
    EXPECT_EQ(prefs.get_int("n", -3), -3);
    EXPECT_EQ(prefs.get_string("n"), "now a text");
}

// Each text leaves no usable value: it is empty, cut short, not an object, or holds a single key
// whose value is neither a text nor a whole number that fits an int. The two smaller out-of-range
// numbers lie just one past either end of the int range.
TEST_F(PreferencesTest, DamagedFileIsKeptAsideAndReportedOnce) {
    const std::vector<std::string> damaged = {
        "",
        "{\"Coins\": 10",
        "not json at all",
        "[1, 2, 3]",
        "\"just a text\"",
        "{\"Coins\": 1.5}",
        "{\"Coins\": true}",
        "{\"Coins\": null}",
        "{\"Coins\": 2147483648}",
        "{\"Coins\": -2147483649}",
        "{\"Coins\": 18446744073709551615}",
        "{\"Coins\": {\"nested\": 1}}",
        "{\"Coins\": \"\xFF\"}",
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        eng::log::clear();
        // A folder for each text, so the numbering of damaged copies starts afresh and the next
        // free number is 2.
        TempDir d;
        const fs::path f = d / "prefs.json";
        // An earlier damaged copy must survive the next one.
        write_file(d / "prefs.json.damaged-1", "earlier copy");
        write_file(f, text);

        auto prefs = Preferences::open(f);
        EXPECT_FALSE(prefs.has_key("Coins"));
        EXPECT_FALSE(fs::exists(f));
        EXPECT_EQ(read_file(d / "prefs.json.damaged-1"), "earlier copy");
        EXPECT_EQ(read_file(d / "prefs.json.damaged-2"), text);
        const auto errs = errors();
        // One message for the whole file, which has to name both the file and the place where the
        // copy was kept.
        ASSERT_EQ(errs.size(), 1u);
        EXPECT_NE(errs[0].find(f.string()), std::string::npos) << errs[0];
        EXPECT_NE(errs[0].find((d / "prefs.json.damaged-2").string()), std::string::npos);

        // The game goes on with a fresh file, which later runs read without complaint.
        prefs.set_int("Coins", 3);
        ASSERT_TRUE(prefs.flush());
        EXPECT_EQ(Preferences::open(f).get_int("Coins"), 3);
        EXPECT_EQ(errors().size(), 1u);
    }
}

// Unlike a file with nothing usable, this one keeps its three good keys, and the message names the
// bad key with its kind, such as "odd" (a boolean).
TEST_F(PreferencesTest, OneOddValueCostsOnlyItsOwnKey) {
    const std::vector<std::pair<std::string, std::string>> odd = {
        {"1.5", "a number with a fraction"},
        {"true", "a boolean"},
        {"null", "null"},
        {"{\"nested\": 1}", "an object"},
        {"[1]", "an array"},
        {"2147483648", "a whole number out of range"},
    };
    for (const auto& [value, kind] : odd) {
        SCOPED_TRACE(value);
        eng::log::clear();
        TempDir d;
        const fs::path f = d / "prefs.json";
        const std::string text =
            "{\"Coins\": 2500, \"nowlevel\": 4, \"GameId\": \"abc\", \"odd\": " + value + "}";
        write_file(f, text);

        auto prefs = Preferences::open(f);
        EXPECT_EQ(prefs.get_int("Coins"), 2500);
        EXPECT_EQ(prefs.get_int("nowlevel"), 4);
        EXPECT_EQ(prefs.get_string("GameId"), "abc");
        EXPECT_FALSE(prefs.has_key("odd"));
        EXPECT_EQ(read_file(d / "prefs.json.damaged-1"), text);  // the original, whole
        const auto errs = errors();
        ASSERT_EQ(errs.size(), 1u);
        EXPECT_NE(errs[0].find("\"odd\" (" + kind + ")"), std::string::npos) << errs[0];

        // What was kept is written back at the next flush, without the odd key.
        ASSERT_TRUE(prefs.dirty());
        ASSERT_TRUE(prefs.flush());
        auto reread = Preferences::open(f);
        EXPECT_EQ(reread.get_int("Coins"), 2500);
        EXPECT_FALSE(reread.has_key("odd"));
        EXPECT_EQ(errors().size(), 1u);
    }
}

TEST_F(PreferencesTest, AnUnreadableFileIsLeftAloneAndNothingIsSaved) {
    // A folder where the file should be stands for any file that cannot be read (as root, a
    // permission would not stop the read).
    fs::create_directories(file / "inside");
    auto prefs = Preferences::open(file);
    const auto errs = errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_NE(errs[0].find("cannot be read (is a folder)"), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find("will not be saved"), std::string::npos) << errs[0];
    prefs.set_int("Coins", 5);
    // Reports success although nothing is saved; the one message at opening has already said so.
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    for (auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path(), file) << "nothing moved aside or written";

    // File permissions do not stop root from reading, so this part runs for other users only.
    if (::geteuid() != 0) {
        eng::log::clear();
        const fs::path locked = dir / "locked.json";
        write_file(locked, "{\"Coins\": 9}");
        fs::permissions(locked, fs::perms::none);
        auto p = Preferences::open(locked);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find("Permission denied"), std::string::npos) << errors()[0];
        // Reading is allowed again so that the test itself can check that the content was not
        // touched.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_file(locked), "{\"Coins\": 9}");
    }
}

TEST_F(PreferencesTest, AnEmptyFileSaysSo) {
    // An empty file is handled as damaged but gets a wording of its own.
    write_file(file, "");
    auto prefs = Preferences::open(file);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find(" is empty; it was kept as "), std::string::npos) << errors()[0];
}

TEST_F(PreferencesTest, DeeplyNestedFileIsDamagedNotACrash) {
    // A parser that calls itself for each level could run out of stack on 100000 brackets, so the
    // depth limit has to stop it first and treat the file as damaged.
    write_file(file, "{\"Coins\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    auto prefs = Preferences::open(file);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("deeper than 64 levels"), std::string::npos) << errors()[0];
    EXPECT_TRUE(fs::exists(dir / "prefs.json.damaged-1"));
}

TEST_F(PreferencesTest, FailedFlushIsReportedAndKeepsTheData) {
    const fs::path folder = dir / "data";
    const fs::path f = folder / "prefs.json";
    // Neither the folder nor the file exists yet, and opening does not report that as an error.
    auto prefs = Preferences::open(f);
    prefs.set_int("Coins", 1000);
    prefs.set_string("GameId", "id");

    // A file where the data folder should be makes every write fail (as root, a read-only folder
    // would not).
    write_file(folder, "in the way");
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    // A change made between two failed flushes must be kept as well; 1100 is the value expected in
    // the file later.
    prefs.set_int("Coins", 1100);
    EXPECT_FALSE(prefs.flush());
    const auto errs = errors();
    ASSERT_EQ(errs.size(), 1u);  // once per failing streak, not once per frame
    EXPECT_NE(errs[0].find(f.string()), std::string::npos) << errs[0];

    // With the obstacle gone the folder is missing again, so the successful flush has to create
    // it.
    fs::remove(folder);
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    auto reread = Preferences::open(f);
    EXPECT_EQ(reread.get_int("Coins"), 1100);
    EXPECT_EQ(reread.get_string("GameId"), "id");
}

// Two contents that differ in every key and in their number of keys, so that any mix shows.
void write_content(Preferences& prefs, int generation) {
    const int keys = generation == 1 ? 40 : 60;
    // Without this, k40 to k59 of the second content would stay behind when the first is written
    // over it.
    prefs.delete_all();
    prefs.set_int("generation", generation);
    // Each value is one letter repeated 20 or 40 times, so its length gives the generation: k27 is
    // 40 times b in the second.
    for (int i = 0; i < keys; ++i)
        prefs.set_string("k" + std::to_string(i), std::string(generation * 20, 'a' + i % 26));
}

// Goes through all 60 names whichever content is expected, so that for the first one k40 to k59
// must be absent. Keys of other names are not looked for.
bool holds_exactly(const Preferences& prefs, int generation) {
    const int keys = generation == 1 ? 40 : 60;
    if (prefs.get_int("generation") != generation) return false;
    for (int i = 0; i < 60; ++i) {
        const std::string k = "k" + std::to_string(i);
        if (i >= keys) {
            if (prefs.has_key(k)) return false;
        } else if (prefs.get_string(k) != std::string(generation * 20, 'a' + i % 26)) {
            return false;
        }
    }
    return true;
}

TEST_F(PreferencesTest, WriterKilledAtAnyMomentLeavesOldOrNewContent) {
    {
        // Puts a complete first content in place, so that even a kill before the child's first
        // write leaves something valid to find.
        auto prefs = Preferences::open(file);
        write_content(prefs, 1);
        ASSERT_TRUE(prefs.flush());
    }
    std::mt19937_64 rng(20240601);
    int mid_flush = 0;  // kills that landed while a flush was under way
    for (int kill = 0; kill < 200; ++kill) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Reports 'b' as each flush begins and 'e' as it ends.
            ::close(progress[0]);
            auto prefs = Preferences::open(file);
            // Alternates between the contents, 2, 1, 2 and so on, so each flush replaces a file
            // that differs in every value.
            for (int generation = 2;; generation = 3 - generation) {
                write_content(prefs, generation);
                if (::write(progress[1], "b", 1) != 1) ::_exit(1);
                // _exit() leaves at once without running destructors or the rest of the test
                // program in the child, which shares the parent's folder.
                if (!prefs.flush()) ::_exit(1);
                if (::write(progress[1], "e", 1) != 1) ::_exit(1);
            }
        }
        ::close(progress[1]);
        char last = 0;
        // Blocks until the first b arrives, so the random wait of up to 3 milliseconds is counted
        // from the start of a flush.
        ASSERT_EQ(::read(progress[0], &last, 1), 1);  // the writer is under way
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child loops for ever unless a write or flush fails, so any end other than by the
        // signal means a failure there.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
        // Reads what is left in the pipe and keeps the last byte. The child is dead and the parent
        // has closed its own writing end, so read() returns 0 once the pipe is empty and the loop
        // ends.
        for (char buf[4096]; const auto n = ::read(progress[0], buf, sizeof buf);) {
            if (n < 0) break;
            last = buf[n - 1];
        }
        ::close(progress[0]);
        // A last byte of b means that a flush had begun and its end was not reported.
        mid_flush += last == 'b';

        auto prefs = Preferences::open(file);
        // A lost or unreadable file reads as 0 here, which the next check refuses.
        const int generation = prefs.get_int("generation");
        ASSERT_TRUE(generation == 1 || generation == 2) << "after kill " << kill;
        ASSERT_TRUE(holds_exactly(prefs, generation)) << "mixed content after kill " << kill;
    }
    // A half-written file would have been reported and set aside as damaged, so there must be no
    // error and no such copy.
    EXPECT_TRUE(errors().empty());
    for (auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find("damaged"), std::string::npos) << entry.path();
    // If no kill fell within a flush, the checks above would say nothing about interrupted writes.
    EXPECT_GT(mid_flush, 0);
}

}  // namespace
