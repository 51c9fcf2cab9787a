#pragma once
// The preferences store: integers and texts by key, kept across runs in one JSON file in the data
// folder. Reads and writes touch memory only; flush() puts a changed store on disk atomically (the
// engine calls it at the end of every frame that changed something, and at exit), so a crash loses
// at most the changes of the last frame and never leaves a half-written file behind.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class Preferences {
  public:
    // The file name the engine uses inside the data folder.
    static constexpr std::string_view kFileName = "prefs.json";

    // An in-memory store with no file behind it: flush() succeeds and writes nothing.
    Preferences() = default;

    // Off: the store reads the file but never writes, moves or renames anything (a second copy of
    // the game on a folder another copy holds).
    enum class Saving { On, Off };

    // Loads `file` if it exists. One key holding neither an integer nor a text is dropped and
    // reported, the others kept; a file that cannot be read as a preferences file at all starts an
    // empty store. Either way the original is moved aside whole (see the .cpp) and reported once,
    // so its bytes are never lost. A file the system will not let us read is left where it is and
    // the run does not save.
    static Preferences open(std::filesystem::path file, Saving saving = Saving::On);

    // A key that holds a text reads as the default through get_int, and the other way round.
    int get_int(std::string_view key, int def = 0) const;
    std::string get_string(std::string_view key, std::string_view def = {}) const;
    void set_int(std::string_view key, int value);
    // Texts are UTF-8; an invalid byte sequence is stored as U+FFFD so that memory and file agree.
    void set_string(std::string_view key, std::string_view value);
    bool has_key(std::string_view key) const;
    void delete_key(std::string_view key);
    void delete_all();

    // True when memory holds changes the file does not have yet.
    bool dirty() const { return dirty_; }
    // Writes the store when dirty. On failure: logs an error, keeps the data and stays dirty so
    // that the next flush tries again; returns false.
    bool flush();

    const std::filesystem::path& file() const { return file_; }
    // False when this store never writes its file: opened with Saving::Off, or its file could not
    // be read or moved aside.
    bool saving() const { return saving_ && !file_.empty(); }
    // Why the latest flush failed; empty after a successful one.
    const std::string& last_failure() const { return last_failure_; }

    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

  private:
    Values::const_iterator find(std::string_view key) const;
    void put(std::string_view key, Value value);

    std::filesystem::path file_;
    Values values_;
    bool dirty_ = false;
    bool saving_ = true;
    bool failure_reported_ = false;
    std::string last_failure_;
};

}  // namespace eng
