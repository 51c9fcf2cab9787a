#pragma once
// What the game can ask of the device and the application around it: network, memory, screen,
// sleep, frame rate, cursor, focus, quitting and opening outside links. Plain main-thread state:
// the engine owns one, the runner and scripts change it, and nothing here talks to real hardware
// except the link launcher when it is switched on.
#include <sys/types.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_stats.hpp"

namespace eng {

enum class Reachability { NotReachable, ReachableViaCarrier, ReachableViaLocalNetwork };

enum class CursorLock { None, Locked, Confined };

// RecordOnly (tests and headless runs) keeps accepted links in opened_urls(); Launch also hands
// them to the desktop's opener.
enum class LinkMode { RecordOnly, Launch };

class Device {
  public:
    // Sleep time-out values with a meaning of their own; any other value is seconds.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;

    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Reachability reachability() const { return reachability_; }
    void set_reachability(Reachability r) { reachability_ = r; }
    // Carrier data and a local network both count as online; only NotReachable is offline.
    bool online() const { return reachability_ != Reachability::NotReachable; }

    int system_memory_mb() const { return system_memory_mb_; }
    void set_system_memory_mb(int mb) { system_memory_mb_ = mb; }

    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }
    void set_screen_size(int width, int height) {
        screen_width_ = width;
        screen_height_ = height;
    }

    int sleep_timeout() const { return sleep_timeout_; }
    void set_sleep_timeout(int timeout) { sleep_timeout_ = timeout; }

    // -1: the platform's default rate.
    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }

    CursorLock cursor_lock() const { return cursor_lock_; }
    void set_cursor_lock(CursorLock lock) { cursor_lock_ = lock; }
    bool cursor_visible() const { return cursor_visible_; }
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

    // The loop ends at the end of the frame in which quit() was called.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // The application has focus from the start. A real change bumps focus_changes() and calls
    // on_focus_changed, which the engine uses to dispatch the focus hook to the components.
    bool has_focus() const { return has_focus_; }
    void set_focus(bool focus);
    int focus_changes() const { return focus_changes_; }
    std::function<void(bool)> on_focus_changed;

    // Accepts only absolute http:// and https:// links with a host and no space or control
    // character; anything else is refused with a warning. Accepted links are always recorded; in
    // Launch mode they are also handed to the launcher as one argument, without a shell. Returns
    // true when the link was accepted and, in Launch mode, the launcher could be started.
    bool open_url(std::string_view url);
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    static bool acceptable_url(std::string_view url);

    LinkMode link_mode() const { return link_mode_; }
    void set_link_mode(LinkMode mode) { link_mode_ = mode; }
    // The program that opens links ("xdg-open"), looked up on PATH.
    void set_link_launcher(std::string program) { launcher_ = std::move(program); }

    // Launchers run on their own; these collect the ones that have ended. reap_launched() never
    // blocks (the engine may call it once a frame; open_url does too). wait_launched() blocks until
    // all have ended: for exit and for tests.
    void reap_launched();
    void wait_launched();

    // What the front end counts of each frame it draws, for the diagnostic overlays.
    RenderStatistics& render_statistics() { return render_statistics_; }

  private:
    Reachability reachability_ = Reachability::ReachableViaLocalNetwork;
    int system_memory_mb_ = 4096;
    int screen_width_ = 1920;
    int screen_height_ = 1080;
    int sleep_timeout_ = kSystemSleepSetting;
    int target_frame_rate_ = -1;
    CursorLock cursor_lock_ = CursorLock::None;
    bool cursor_visible_ = true;
    bool quit_requested_ = false;
    bool has_focus_ = true;
    int focus_changes_ = 0;
    std::vector<std::string> opened_urls_;
    LinkMode link_mode_ = LinkMode::RecordOnly;
    std::string launcher_ = "xdg-open";
    std::vector<pid_t> launched_;
    RenderStatistics render_statistics_;
};

}  // namespace eng
