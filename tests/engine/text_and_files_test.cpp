/*
 * Exercises text escaping and excerpts, guarded file and JSON reading, atomic file replacement,
 * folder locks and the log sink. The file tests work in a temporary folder and check the reason
 * given for a failure along with its status. Where a guarantee concerns several processes, the
 * test forks real ones: children leave through _exit or a signal and never return into the test
 * framework, and the parent judges them by a pipe or their wait status.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/text.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(TextTest, ControlCharactersAreEscapedAndTextIsNot) {
    struct Case {
        std::string in, out;
    };
    // Bytes are judged as UTF-8: C2 9B encodes the control character U+009B, so both bytes are
    // escaped, while C2 A0 is U+00A0, just past the control range, and stays. A sequence cut short
    // is escaped byte by byte. The "31m" is a separate literal because a hex escape would
    // otherwise swallow the digits after it.
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"\x1B]2;TITLE\x07", "\\x1B]2;TITLE\\x07"},  // would retitle the terminal
        {"a\tb\rc\x7F", "a\\x09b\\x0Dc\\x7F"},
        {"line one\nline two", "line one\nline two"},  // log lines keep their breaks
        {"C1 \xC2\x9B"
         "31m",
         "C1 \\xC2\\x9B31m"},           // CSI as a code point
        {"stray \x9B", "stray \\x9B"},  // and as a lone byte
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x86",
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x86"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eng::escape_controls(c.in), c.out);
        // This holds because a backslash is itself left alone; escaped output therefore looks the
        // same as input that already contained such text.
        EXPECT_EQ(eng::escape_controls(c.out), c.out);  // escaping twice changes nothing
    }
    EXPECT_EQ(eng::escape_controls("a\nb", /*keep_newline=*/false), "a\\x0Ab");
}

// The limit, 80 unless given, counts characters of the source and neither bytes nor escaped
// output. "ab\ncd" cut at 3 keeps the newline, which then becomes four characters; four two-byte
// accents keep eight bytes. The dots come on top of the limit and only when something was cut.
TEST(TextTest, ExcerptsAreCutAtWholeCharacters) {
    EXPECT_EQ(eng::excerpt("short"), "short");
    EXPECT_EQ(eng::excerpt(std::string(80, 'x')), std::string(80, 'x'));
    EXPECT_EQ(eng::excerpt(std::string(81, 'x')), std::string(80, 'x') + "...");
    EXPECT_EQ(eng::excerpt("ab\ncd", 3), "ab\\x0A...");
    std::string accents;
    for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(eng::excerpt(accents, 4), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...");
}

void write_file(const fs::path& p, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on file before
    // the caller reads it.
    std::ofstream(p, std::ios::binary) << text;
}

TEST(FilesTest, OnlyRegularFilesAreReadAndEachFailureSaysWhy) {
    TempDir dir;
    write_file(dir / "ok.txt", "hello");
    write_file(dir / "empty.txt", "");
    struct Case {
        fs::path path;
        eng::ReadStatus status;
        std::string why;
    };
    // A missing folder on the way counts as Missing like a missing file, but a regular file used
    // as a folder is Unreadable. /dev/zero never ends, so it must be refused by its type and not
    // by reading it.
    const std::vector<Case> cases = {
        {dir / "ok.txt", eng::ReadStatus::Ok, ""},
        {dir / "empty.txt", eng::ReadStatus::Ok, ""},
        {dir / "absent.txt", eng::ReadStatus::Missing, "No such file or directory"},
        {dir / "absent" / "x.txt", eng::ReadStatus::Missing, "No such file or directory"},
        {dir.path(), eng::ReadStatus::Unreadable, "is a folder"},
        {"/dev/zero", eng::ReadStatus::Unreadable, "is not a regular file"},
        {dir / "ok.txt" / "x", eng::ReadStatus::Unreadable, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = eng::read_text_file(c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.why, c.why);
    }
    EXPECT_EQ(eng::read_text_file(dir / "ok.txt").text, "hello");

    // Above the cap, refused without reading it whole.
    {
        // Seeking to the cap and writing one byte makes a file of kMaxFileBytes + 1, the smallest
        // size refused, without writing the bytes before it.
        std::ofstream big(dir / "big.txt", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(eng::kMaxFileBytes));
        big.put('x');
    }
    const auto big = eng::read_text_file(dir / "big.txt");
    EXPECT_EQ(big.status, eng::ReadStatus::Damaged);
    EXPECT_EQ(big.why, "is larger than 64 MB");
    EXPECT_TRUE(big.text.empty());
}

// Wraps `inner` in `depth` arrays: nested(2) is [[1]].
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(FilesTest, JsonDeeperThanTheLimitIsRefusedBeforeParsing) {
    struct Case {
        std::string text;
        bool ok;
        std::string why;
    };
    const std::string too_deep = "nests arrays and objects deeper than 64 levels";
    // Objects and arrays count alike, so an object around nested(63) is exactly 64 levels. The
    // substr case keeps only the opening brackets and must still fail for depth, not syntax. In
    // the bracket text the escaped quote does not end the string, so the 1000 braces after it must
    // not count either. Column 9 is the closing brace after the trailing comma.
    const std::vector<Case> cases = {
        {nested(64), true, ""},
        {nested(65), false, too_deep},
        {"{\"a\":" + nested(63) + "}", true, ""},
        {"{\"a\":" + nested(64) + "}", false, too_deep},
        {nested(100000), false, too_deep},                    // overflowed the stack
        {nested(100000).substr(0, 100000), false, too_deep},  // never closed
        // Brackets inside texts are text.
        {"{\"k\": \"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", true, ""},
        {"", false, "is empty"},
        {" \n\t", false, "is empty"},
        {"{\"a\": 1,}", false, "not valid JSON: parse error at line 1, column 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::string why;
        const auto v = eng::parse_json(c.text, why);
        EXPECT_EQ(v.has_value(), c.ok);
        // Only the beginning is compared, since the parser's message goes on after the position;
        // an empty expectation therefore checks nothing here.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
    }

    TempDir dir;
    write_file(dir / "deep.json", nested(100000));
    const auto r = eng::read_json_file(dir / "deep.json");
    EXPECT_EQ(r.status, eng::ReadStatus::Damaged);
    EXPECT_EQ(r.why, too_deep);
}

TEST(FilesTest, AtomicWritesLeaveNoTemporaryAndLeftoversAreSwept) {
    TempDir dir;
    const fs::path file = dir / "f.json";
    // The result is empty on success and holds the reason on failure, so ASSERT_FALSE means the
    // write worked.
    ASSERT_FALSE(eng::write_file_atomically(file, "one", 0600));
    ASSERT_FALSE(eng::write_file_atomically(file, "two", 0600));
    EXPECT_EQ(eng::read_text_file(file).text, "two");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);

    // The swept names end in ".tmp-" and six letters or digits, whatever file they belonged to;
    // "short" has five and stays.
    write_file(dir / "f.json.tmp-a1B2c3", "left by a killed writer");
    write_file(dir / "remote.json.tmp-Zz9yX8", "left by another");
    write_file(dir / "notes.tmp-short", "not one of ours");
    eng::remove_leftover_temporaries(dir.path());
    EXPECT_FALSE(fs::exists(dir / "f.json.tmp-a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / "remote.json.tmp-Zz9yX8"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-short"));
    fs::remove(dir / "notes.tmp-short");

    // A folder in the way fails with the reason and leaves nothing behind.
    fs::create_directory(dir / "blocked");
    write_file(dir / "blocked" / "x", "");
    const auto why = eng::write_file_atomically(dir / "blocked", "data");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("cannot replace the file"), std::string::npos) << *why;
    // The iterator does not descend, so the x inside the folder is not counted.
    entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2);  // f.json and the folder
}

// Two processes writing one file at full speed while a third reads it: with a temporary name of
// their own, no read ever finds the file empty or half written.
TEST(FilesTest, TwoWritersOnOneFileNeverShowAReaderATornFile) {
    TempDir dir;
    const fs::path file = dir / "shared.json";
    // The file must exist before the reader starts, or a Missing read would count as torn.
    ASSERT_FALSE(eng::write_file_atomically(file, "{\"writer\": 0}"));
    std::vector<pid_t> writers;
    for (int w = 1; w <= 2; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The two bodies differ in length, about 3000 and 6000 bytes, so a cut or mixed file
            // would not parse.
            const std::string body = "{\"writer\": " + std::to_string(w) + ", \"pad\": \"" +
                                     std::string(static_cast<std::size_t>(w) * 3000, 'p') + "\"}";
            // Writes until killed; exit code 1 is reached only when a write fails.
            for (;;)
                if (eng::write_file_atomically(file, body)) ::_exit(1);
        }
        writers.push_back(pid);
    }
    int reads = 0, torn = 0;
    for (; reads < 4000; ++reads) {
        std::string why;
        const auto r = eng::read_text_file(file);
        if (r.status != eng::ReadStatus::Ok || !eng::parse_json(r.text, why)) ++torn;
    }
    for (pid_t pid : writers) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // True only if the signal ended the writer; one that had already left through _exit(1)
        // shows as a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status)) << "a writer failed on its own";
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST(FilesTest, AFolderLockIsHeldByOneProcessAtATime) {
    TempDir dir;
    std::string why;
    bool elsewhere = false;
    auto lock = eng::FolderLock::take(dir.path(), why, elsewhere);
    ASSERT_TRUE(lock) << why;

    // Expectations failing in the child would not reach the parent's results, so the child sends
    // its verdict as one byte.
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string w;
        bool held = false;
        const bool got = eng::FolderLock::take(dir.path(), w, held).has_value();
        const std::string expected = "process " + std::to_string(::getppid());
        // 'g' means it got the lock, 'r' that it was refused with the parent's process id as the
        // reason, '?' any other refusal.
        const char verdict = got ? 'g' : (held && w == expected ? 'r' : '?');
        (void)!::write(to_parent[1], &verdict, 1);
        ::_exit(0);
    }
    char verdict = 0;
    ASSERT_EQ(::read(to_parent[0], &verdict, 1), 1);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(verdict, 'r') << "the second process was not refused with the holder's id";

    lock.reset();  // let go: the next one gets it
    EXPECT_TRUE(eng::FolderLock::take(dir.path(), why, elsewhere)) << why;
    ::close(to_parent[0]);
    ::close(to_parent[1]);

    // A folder that cannot be opened is a failure of its own: `elsewhere` stays false, which tells
    // it from a lock held by another process.
    EXPECT_FALSE(eng::FolderLock::take(dir / "no-such-folder", why, elsewhere));
    EXPECT_FALSE(elsewhere);
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

}  // namespace

namespace {

TEST(TextTest, TheLogSinkGetsEscapedLinesAndTheHistoryExactOnes) {
    std::vector<std::string> sunk;
    eng::log::set_echo(false);
    eng::log::clear();
    eng::log::set_sink([&](const eng::LogLine& l) { sunk.push_back(l.text); });
    eng::log::warn("key \"\x1B]2;TITLE\x07\"\nsecond line");
    // The sink refers to the local `sunk`, so it must be removed before the test returns.
    eng::log::set_sink(nullptr);
    eng::log::set_echo(true);
    // A message with a line break reaches the sink as one entry, not one for each line.
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], "key \"\\x1B]2;TITLE\\x07\"\nsecond line");
    EXPECT_TRUE(eng::log::contains("key \"\x1B]2;TITLE\x07\"\nsecond line"));
}

}  // namespace
