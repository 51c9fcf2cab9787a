#include "app/terminal/curses_frontend.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/terminal/gui_pass.hpp"
#include "app/terminal/terminal_ui.hpp"

// The function forms only: curses otherwise defines macros (move, clear, erase, ...) that would
// rewrite names all over the engine's headers.
#define NCURSES_NOMACROS
#include <curses.h>

namespace app::term {
namespace {

// Key codes we teach curses for terminals whose description lacks the shifted arrows.
constexpr int kCodeShiftUp = KEY_MAX + 1, kCodeShiftDown = KEY_MAX + 2,
              kCodeShiftLeft = KEY_MAX + 3, kCodeShiftRight = KEY_MAX + 4;

double steady_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the crash handler needs to give the terminal back. Filled in before the handler is armed
// and only read inside it, with async-signal-safe calls (write, tcsetattr, dup2, read, lseek).
struct CrashRestore {
    int tty = -1;
    termios saved{};
    char reset[256] = {};
    std::size_t reset_len = 0;
    int real_stderr = -1;
    int captured = -1;
};
CrashRestore g_restore;
volatile sig_atomic_t g_armed = 0;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[std::size(kCrashSignals)];

void copy_fd(int from, int to) {
    char buf[4096];
    if (lseek(from, 0, SEEK_SET) < 0) return;
    for (;;) {
        const ssize_t n = read(from, buf, sizeof buf);
        if (n <= 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w <= 0) return;
            done += w;
        }
    }
}

extern "C" void on_crash_signal(int sig) {
    if (g_armed) {
        g_armed = 0;
        if (g_restore.reset_len > 0) {
            ssize_t ignored = write(g_restore.tty, g_restore.reset, g_restore.reset_len);
            (void)ignored;
        }
        tcsetattr(g_restore.tty, TCSANOW, &g_restore.saved);
        if (g_restore.real_stderr >= 0) {
            dup2(g_restore.real_stderr, STDERR_FILENO);
            if (g_restore.captured >= 0) copy_fd(g_restore.captured, STDERR_FILENO);
        }
    }
    // The handler was installed to run once: the signal's own action (a core dump) follows.
    raise(sig);
}

class CursesFrontend final : public Frontend {
  public:
    explicit CursesFrontend(bool watch_only) : ui_(watch_only) {}
    ~CursesFrontend() override { shut(); }

    void open(eng::Engine& engine) override {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
            throw FrontendError(
                "the game plays in a terminal, and stdin or stdout is not one (use --headless to "
                "run without one)");
        const char* term = std::getenv("TERM");
        if (!term || !*term || std::strcmp(term, "dumb") == 0)
            throw FrontendError(
                "the terminal type is not set or is \"dumb\" (set TERM, or use "
                "--headless)");
        if (tcgetattr(STDIN_FILENO, &g_restore.saved) != 0)
            throw FrontendError("cannot read the terminal's settings");
        g_restore.tty = STDIN_FILENO;
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_)
            throw FrontendError(std::string("cannot use the terminal of type \"") + term +
                                "\" (use --headless to run without one)");
        set_term(screen_);
        open_ = true;
        cbreak();  // Ctrl-C still raises SIGINT, which ends the run cleanly
        noecho();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        define_key("\033[1;2A", kCodeShiftUp);
        define_key("\033[1;2B", kCodeShiftDown);
        define_key("\033[1;2D", kCodeShiftLeft);
        define_key("\033[1;2C", kCodeShiftRight);
        if (has_colors()) {
            start_color();
            use_default_colors();
            const short colors[] = {COLOR_RED,     COLOR_GREEN, COLOR_YELLOW, COLOR_BLUE,
                                    COLOR_MAGENTA, COLOR_CYAN,  COLOR_WHITE};
            for (short i = 0; i < 7; ++i) init_pair(static_cast<short>(i + 1), colors[i], -1);
            colors_ = true;
        }
        arm_crash_restore();
        capture_stderr();
        repaint_all_ = true;
        offer_paint_stats(engine.device().render_statistics());
    }

    bool poll_input(eng::Engine& engine) override {
        const double now = steady_now();
        read_captured(now);
        for (int c = getch(); c != ERR; c = getch()) {
            if (c == KEY_RESIZE) {
                repaint_all_ = true;
                continue;
            }
            if (const int k = translate(c); k >= 0) ui_.queue_key(k);
        }
        if (!ui_.handle_queued(engine, now)) return false;
        ui_.tick(engine, now);
        return true;
    }

    bool holds_game() const override { return ui_.holds_game(); }

    void draw(eng::Engine& engine) override {
        if (!open_) return;
        const double now = steady_now();
        if (!pacer_.due(now)) return;
        int height = 0, width = 0;
        getmaxyx(stdscr, height, width);
        const Grid& grid = ui_.compose(engine, width, height, now);
        pacer_.composed(now);
        // After a resize (or at the start) the terminal's contents are unknown: all of it is sent.
        if (repaint_all_) clearok(stdscr, TRUE);
        const auto spans = changed_spans(repaint_all_ ? Grid() : shown_, grid);
        repaint_all_ = false;
        report_paint(engine.device().render_statistics(), count_paint(grid, spans));
        if (spans.empty()) return;
        paint(grid, spans);
        shown_ = grid;
    }

    void close(eng::Engine& engine) override {
        // Nothing counts the frames once the terminal is given back.
        engine.device().render_statistics().withdraw_all();
        shut();
    }

  private:
    static int translate(int c) {
        switch (c) {
            case KEY_UP:
                return key::kUp;
            case KEY_DOWN:
                return key::kDown;
            case KEY_LEFT:
                return key::kLeft;
            case KEY_RIGHT:
                return key::kRight;
            case KEY_SR:
            case kCodeShiftUp:
                return key::kShiftUp;
            case KEY_SF:
            case kCodeShiftDown:
                return key::kShiftDown;
            case KEY_SLEFT:
            case kCodeShiftLeft:
                return key::kShiftLeft;
            case KEY_SRIGHT:
            case kCodeShiftRight:
                return key::kShiftRight;
            case KEY_BTAB:
                return key::kBackTab;
            case KEY_ENTER:
            case '\r':
            case '\n':
                return key::kEnter;
            case 27:
                return key::kEscape;
            case '\t':
                return key::kTab;
            default:
                return c >= 0x20 && c < 0x7f ? c : -1;
        }
    }

    chtype attributes(const Style& s) const {
        chtype a = A_NORMAL;
        if (colors_ && s.fg != Color::Default) a |= COLOR_PAIR(static_cast<int>(s.fg));
        if (s.bold) a |= A_BOLD;
        if (s.dim) a |= A_DIM;
        if (s.reverse) a |= A_REVERSE;
        return a;
    }

    // Hands curses the cells that differ from what is on the screen; curses sends the terminal
    // only what it needs to make them so.
    void paint(const Grid& grid, const std::vector<Span>& spans) {
        for (const Span& span : spans)
            for (int x = span.x0; x < span.x1; ++x) {
                const Cell& c = grid.at(x, span.y);
                mvaddch(
                    span.y, x,
                    static_cast<chtype>(static_cast<unsigned char>(c.ch)) | attributes(c.style));
            }
        refresh();
    }

    void arm_crash_restore() {
        g_restore.reset_len = 0;
        for (const char* cap : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
            const char* s = tigetstr(cap);
            if (!s || s == reinterpret_cast<const char*>(-1)) continue;
            const std::size_t n = std::strlen(s);
            if (g_restore.reset_len + n >= sizeof g_restore.reset) break;
            std::memcpy(g_restore.reset + g_restore.reset_len, s, n);
            g_restore.reset_len += n;
        }
        struct sigaction sa {};
        sa.sa_handler = on_crash_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
            sigaction(kCrashSignals[i], &sa, &g_previous[i]);
        g_armed = 1;
    }

    void disarm_crash_restore() {
        if (!g_armed) return;
        g_armed = 0;
        for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
            sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    }

    // While the screen is up, what goes to stderr (the log's error lines) would land in the middle
    // of it; it goes to a file instead and is printed after. Left alone when stderr is not the
    // terminal (redirected to a file, say).
    void capture_stderr() {
        if (!isatty(STDERR_FILENO)) return;
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/cheetah-stderr-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return;
        unlink(pattern.c_str());
        std::fflush(stderr);
        const int real = dup(STDERR_FILENO);
        if (real < 0 || dup2(fd, STDERR_FILENO) < 0) {
            if (real >= 0) ::close(real);
            ::close(fd);
            return;
        }
        g_restore.real_stderr = real;
        g_restore.captured = fd;
        read_offset_ = 0;
    }

    // The newest error line written since the last look goes on the status line (the log marks
    // them "error: "; with --verbose every other line comes this way too and is only kept).
    void read_captured(double now) {
        if (g_restore.captured < 0) return;
        char buf[2048];
        for (;;) {
            const ssize_t n = pread(g_restore.captured, buf, sizeof buf, read_offset_);
            if (n <= 0) break;
            read_offset_ += n;
            pending_.append(buf, static_cast<std::size_t>(n));
        }
        std::string last;
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            if (pending_.compare(0, 7, "error: ") == 0) last = pending_.substr(7, nl - 7);
            pending_.erase(0, nl + 1);
        }
        if (pending_.size() > 4096) pending_.clear();
        if (!last.empty()) ui_.note_error(last, now);
    }

    void release_stderr() {
        if (g_restore.real_stderr < 0) return;
        std::fflush(stderr);
        dup2(g_restore.real_stderr, STDERR_FILENO);
        copy_fd(g_restore.captured, STDERR_FILENO);
        ::close(g_restore.real_stderr);
        ::close(g_restore.captured);
        g_restore.real_stderr = g_restore.captured = -1;
    }

    void shut() {
        if (!open_) return;
        open_ = false;
        disarm_crash_restore();
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        tcsetattr(g_restore.tty, TCSANOW, &g_restore.saved);
        release_stderr();
    }

    TerminalUi ui_;
    SCREEN* screen_ = nullptr;
    bool open_ = false;
    bool colors_ = false;
    bool repaint_all_ = true;
    PaintPacer pacer_;
    Grid shown_;
    off_t read_offset_ = 0;
    std::string pending_;
};

}  // namespace

std::unique_ptr<Frontend> make_curses_frontend(bool watch_only) {
    return std::make_unique<CursesFrontend>(watch_only);
}

}  // namespace app::term
