// A private X server (Xvfb) for the window tests, with the programs the tests
// drive it with: xdotool for keys and window lookups, ImageMagick's import for
// screenshots.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Spawns child processes and, on top of them, keeps a throwaway X display that a test can start
// programs on, look at and send input to. Each child belongs to the object that spawned it, which
// kills and reaps it at the latest when it is destroyed. XSession holds its server as such a
// child, and most of its helpers run short command-line tools against the display through run(),
// which collects their output in a temporary file. Two helpers speak to the server over Xlib
// instead and share one connection, opened by whichever is called first. ready() must be true
// before the rest is of use.
extern char** environ;

namespace vs::testing {

// Walks the colon-separated entries. For "/usr/bin:/bin" the first colon is at 8, so the first
// entry is characters 0 to 7 and the next starts at 9. Empty entries are skipped, so an empty PATH
// finds nothing.
inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// A child process with its own environment additions, working folder and
// output files.
class Child {
 public:
  // argv must not be empty, and argv[0] must be a path: posix_spawn, unlike posix_spawnp, does not
  // search PATH. Callers here pass /usr/bin/env first and leave the search to it, so a missing
  // program shows up as env's exit status 127 and not as a failed start.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
        const std::string& workDir = "", const std::string& outputFile = "/dev/null") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& e : extraEnv) env.push_back(e);
    // The pointers below point into the strings of argv and env, so env has to be complete first:
    // a later push_back could move its strings.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative outputFile is resolved inside
    // workDir.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Comes after the open of descriptor 1, so that errors land in the same file as normal output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Also false once the child has been reaped, because pid_ goes back to -1 then.
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit status once the child has ended within `timeout`; nullopt if it
  // still runs (or was ended by a signal: -signal).
  std::optional<int> waitFor(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      // WNOHANG makes this a poll every 20 ms. The deadline is tested after it, so even a zero
      // timeout notices a child that has already ended.
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // Forgetting the pid keeps kill() and the destructor from signalling an unrelated process
        // that was given the same number. It also means the status can be fetched once; a second
        // call returns nullopt.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be ignored, so this wait ends, and it leaves no zombie behind.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end and returns its exit status and output.
inline int run(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::vector<std::string>& extraEnv = {}, const std::string& workDir = "") {
  // The name depends on the process id alone, so calls within one process must not overlap.
  const std::string file =
      std::filesystem::temp_directory_path() / ("vs-run-" + std::to_string(getpid()) + ".out");
  Child c(argv, extraEnv, workDir, file);
  const std::optional<int> status = c.waitFor(std::chrono::seconds(120));
  if (output != nullptr) {
    output->clear();
    if (std::FILE* f = std::fopen(file.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output->append(buf, n);
      std::fclose(f);
    }
  }
  std::filesystem::remove(file);
  // -1000 stands for a command that did not start or outlasted the 120 seconds. It cannot be
  // mistaken for an exit status (0 to 255) or a negated signal number. A command still running is
  // killed when c goes out of scope.
  return status.value_or(-1000);
}

// Polls `done` every `step` until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    // Tested after done(), so the condition is tried at least once, and once more after the last
    // sleep.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(step);
  }
}

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
  // Rows are packed from the top without padding: in an image 10 wide, pixel (2, 1) starts at byte
  // (10 + 2) * 3 = 36. Coordinates are not checked.
  const uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
};

inline std::optional<RgbImage> readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Has to be set between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE
  // below computes the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) return std::nullopt;
  return out;
}

// An Xvfb (of 1280x1024 unless told) on a display number it chooses itself.
class XSession {
 public:
  static bool available() { return onPath("Xvfb") && onPath("xdotool") && onPath("import"); }

  explicit XSession(const std::string& screen = "1280x1024x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // With -displayfd the server picks a free display number and writes it, with a newline, to the
    // inherited write end of the pipe. Reading it therefore also waits for the server to come up.
    server_.emplace(std::vector<std::string>{"/usr/bin/env", "Xvfb", "-displayfd", fd, "-screen",
                                             "0", screen, "-nolisten", "tcp", "-noreset"});
    // Without this close the parent would hold a write end itself, and the read below would block
    // forever if the server died before writing. As it is, the read meets end of file, number
    // stays empty and ready() is false.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  // Members are destroyed after this body, so the server is still running while the connection
  // closes and the window manager stops.
  ~XSession() {
    if (x_ != nullptr) XCloseDisplay(x_);
    manager_.reset();
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return !display_.empty(); }

  // Starts a window manager (openbox) on the server; false if there is none.
  bool startWindowManager() {
    if (!onPath("openbox")) return false;
    manager_.emplace(std::vector<std::string>{"/usr/bin/env", "openbox", "--sm-disable"},
                     std::vector<std::string>{displayVariable()});
    // A started process is not yet a managing one. The root window property appears once the
    // manager has taken over, and only then does xprop print a window id.
    return eventually(
        [&] {
          std::string out;
          tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out);
          return out.find("window id") != std::string::npos;
        },
        std::chrono::seconds(10));
  }

  // Whether the pointer shows as nothing at all (every pixel of the cursor
  // transparent).
  bool pointerHidden() {
    if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
    if (x_ == nullptr) return false;
    XFixesCursorImage* image = XFixesGetCursorImage(x_);
    if (image == nullptr) return false;
    bool hidden = true;
    // Cursor pixels are ARGB with alpha in bits 24 to 31, so a shift of 24 leaves just the alpha.
    for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i)
      hidden = hidden && (image->pixels[i] >> 24) == 0;
    XFree(image);
    return hidden;
  }
  const std::string& display() const { return display_; }
  std::string displayVariable() const { return "DISPLAY=" + display_; }

  int tool(std::vector<std::string> argv, std::string* output = nullptr) const {
    argv.insert(argv.begin(), "/usr/bin/env");
    return run(argv, output, {displayVariable()});
  }
  // The window titled Voidskimmer, once there is one.
  std::optional<std::string> gameWindow() const {
    std::string out;
    if (tool({"xdotool", "search", "--name", "^Voidskimmer$"}, &out) != 0) return std::nullopt;
    // The search prints one window id a line; with several matches the first is taken.
    const size_t end = out.find('\n');
    if (out.empty() || end == 0) return std::nullopt;
    return out.substr(0, end);
  }
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Geometry> geometry(const std::string& window) const {
    std::string out;
    if (tool({"xdotool", "getwindowgeometry", window}, &out) != 0) return std::nullopt;
    Geometry g;
    // Each label is searched for separately, so indentation and line order do not matter.
    // "Position: 10,20" and "Geometry: 640x480" give 10, 20, 640 and 480.
    const size_t p = out.find("Position: "), s = out.find("Geometry: ");
    if (p == std::string::npos || s == std::string::npos) return std::nullopt;
    if (std::sscanf(out.c_str() + p, "Position: %d,%d", &g.x, &g.y) != 2) return std::nullopt;
    if (std::sscanf(out.c_str() + s, "Geometry: %dx%d", &g.width, &g.height) != 2)
      return std::nullopt;
    return g;
  }
  // Types keys (xdotool names, e.g. "alt+Return") into the window.
  bool key(const std::string& window, const std::string& keys) const {
    // The key command names no window and so goes to whichever has the focus; --sync waits until
    // the focus has really moved. The result tells only whether the key command succeeded.
    tool({"xdotool", "windowfocus", "--sync", window});
    return tool({"xdotool", "key", "--clearmodifiers", keys}) == 0;
  }
  std::optional<RgbImage> screenshot(const std::string& path) const {
    if (tool({"import", "-window", "root", "png24:" + path}) != 0) return std::nullopt;
    return readPng(path);
  }
  // Asks the window to close, as a window manager's close button does.
  bool requestClose(const std::string& window) {
    if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
    if (x_ == nullptr) return false;
    const Window w = std::stoul(window);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    // The message follows the WM_PROTOCOLS convention: format 32, with the WM_DELETE_WINDOW atom
    // in the first slot and a timestamp in the second. The program decides for itself what to do
    // with it.
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x_, w, False, NoEventMask, &e) != 0;
    // Xlib buffers requests, so without a flush the event could stay in this process.
    XFlush(x_);
    return sent;
  }

 private:
  std::optional<Child> server_;
  std::optional<Child> manager_;
  std::string display_;
  // Null until pointerHidden() or requestClose() first needs it. A failed open leaves it null, so
  // the next call tries again.
  Display* x_ = nullptr;
};

}  // namespace vs::testing
