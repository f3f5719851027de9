// Every window a user meets draws on a real display: the launcher binary on an X server of the
// test's own (Xvfb, the xcb platform, the machine's OpenGL: Mesa's software rasteriser), with the
// render loop it chooses itself, once on the bare server and once under a window manager
// (openbox). The windows are shown as a user shows them (the main window after a sign-in by the
// form and at a start with the saved session, a toast for a friend's message, the friends and
// chat windows, the settings and properties windows, the login window after the backend refused
// the saved session) and their pixels are read from the X server. Each must show its own frame
// (the launcher's scene graph's picture of it, the reference): a window left black, or showing
// what was on the screen before (its own stale frame, the window it replaced, the one beneath
// it), fails: the check's own case plants such windows (one never drawn, one showing a stale
// frame of its own) and must fail them, and pass the same window drawing its own frame.
#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include "support/child.h"
#include "support/desktop_session.h"
#include "support/devserver.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Pixels as 0xRRGGBB, row by row.
struct Image {
  Rect rect;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y - rect.y) * rect.width + (x - rect.x)];
  }
};

// The test's own X client: finds the launcher's windows by title and reads the screen's pixels
// (what the X server shows, after every window above has drawn or not).
class Screen {
 public:
  explicit Screen(const std::string& display) {
    int screen_number = 0;
    conn_ = xcb_connect(display.c_str(), &screen_number);
    if (xcb_connection_has_error(conn_) != 0) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    utf8_ = atom("UTF8_STRING");
    net_name_ = atom("_NET_WM_NAME");
  }
  ~Screen() { xcb_disconnect(conn_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return xcb_connection_has_error(conn_) == 0 && screen_ != nullptr; }
  Rect whole() const { return {0, 0, screen_->width_in_pixels, screen_->height_in_pixels}; }

  // Whether a window manager announces itself on the root window.
  bool managed() {
    return !property(screen_->root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
  }

  struct Shown {
    std::string title;
    int x = 0;  // its origin on the screen
    int y = 0;
    Rect area;  // cut to the screen
  };
  // A viewable window whose title `matches`.
  std::optional<Shown> window(const std::function<bool(const std::string&)>& matches) {
    std::vector<xcb_window_t> todo{screen_->root};
    while (!todo.empty()) {
      const xcb_window_t w = todo.back();
      todo.pop_back();
      auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
      if (tree == nullptr) continue;
      const xcb_window_t* kids = xcb_query_tree_children(tree);
      todo.insert(todo.end(), kids, kids + xcb_query_tree_children_length(tree));
      std::free(tree);
      if (w == screen_->root) continue;
      std::string t = title(w);
      if (!matches(t) || !viewable(w)) continue;
      if (auto r = area(w)) return Shown{std::move(t), r->first, r->second, r->third};
    }
    return std::nullopt;
  }

  Image grab(const Rect& r) {
    Image image{r, std::vector<std::uint32_t>(static_cast<std::size_t>(r.width) * r.height)};
    // In bands, each reply well below the server's largest.
    constexpr int kBand = 64;
    for (int y = 0; y < r.height; y += kBand) {
      const int rows = std::min(kBand, r.height - y);
      auto* reply = xcb_get_image_reply(
          conn_,
          xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                        static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y + y),
                        static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(rows), ~0u),
          nullptr);
      if (reply == nullptr) continue;
      const auto* data = xcb_get_image_data(reply);
      const int length = xcb_get_image_data_length(reply);
      // 24-bit depth: four bytes a pixel, blue first.
      for (int i = 0; i < r.width * rows && i * 4 + 3 < length; ++i)
        image.pixels[static_cast<std::size_t>(y) * r.width + i] =
            (std::uint32_t{data[i * 4 + 2]} << 16) | (std::uint32_t{data[i * 4 + 1]} << 8) |
            data[i * 4];
      std::free(reply);
    }
    return image;
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* r =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }

  std::string property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    auto* r =
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, name, type, 0, 1024), nullptr);
    std::string value;
    if (r != nullptr && r->type == type)
      value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
  }

  std::string title(xcb_window_t w) {
    std::string t = property(w, net_name_, utf8_);
    return t.empty() ? property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : t;
  }

  bool viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
    const bool v = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return v;
  }

  struct Placed {
    int first = 0;
    int second = 0;
    Rect third;
  };
  std::optional<Placed> area(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(
        conn_, xcb_translate_coordinates(conn_, w, screen_->root, 0, 0), nullptr);
    std::optional<Placed> r;
    if (g != nullptr && t != nullptr) {
      const int x0 = std::max(0, int{t->dst_x});
      const int y0 = std::max(0, int{t->dst_y});
      const int x1 = std::min(int{screen_->width_in_pixels}, t->dst_x + int{g->width});
      const int y1 = std::min(int{screen_->height_in_pixels}, t->dst_y + int{g->height});
      if (x1 > x0 && y1 > y0) r = Placed{t->dst_x, t->dst_y, Rect{x0, y0, x1 - x0, y1 - y0}};
    }
    std::free(g);
    std::free(t);
    return r;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
  xcb_atom_t net_name_ = XCB_ATOM_NONE;
};

// How a window's area on the screen compares with the window's own frame (as its scene graph
// draws it) and with what the screen showed there before the window came.
struct Look {
  double black = 0;      // share of pure black pixels
  double own = 0;        // share of the frame's telling pixels that the screen shows
  double unchanged = 0;  // share of pixels as they were before
};

// Pixels within a few steps a channel count as one (the frame and the screen are drawn apart in
// time: a caret, a countdown bar).
bool close(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 12) return false;
  return true;
}

// `frame`: the window's own pixels, premultiplied (what an X server without a compositor shows of
// a translucent window), at its origin (x, y) on the screen. The telling pixels are those where
// the frame differs from what the screen showed before: there a stale or never drawn window
// shows the old pixels, a drawn one its own (a window of the same theme over another shares
// their background in most of its area).
Look look(const Image& now, const Image& before, const QImage& frame, int x0, int y0) {
  std::size_t black = 0;
  std::size_t telling = 0;
  std::size_t own = 0;
  std::size_t same = 0;
  for (int y = now.rect.y; y < now.rect.y + now.rect.height; ++y)
    for (int x = now.rect.x; x < now.rect.x + now.rect.width; ++x) {
      const std::uint32_t p = now.at(x, y);
      black += p == 0;
      same += p == before.at(x, y);
      const int fx = x - x0;
      const int fy = y - y0;
      if (fx >= frame.width() || fy >= frame.height()) continue;
      const std::uint32_t f = frame.pixel(fx, fy) & 0xffffff;
      if (close(f, before.at(x, y))) continue;
      ++telling;
      own += close(p, f);
    }
  const double n = static_cast<double>(now.pixels.size());
  return {black / n, telling > 0 ? double(own) / double(telling) : 1.0, same / n};
}

// How long a window may take to draw (the race detector slows the launcher several times over).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kDrawLimit = 120s;
#else
constexpr auto kDrawLimit = 30s;
#endif

// A drawn window: its area on the screen shows its own frame, and is not mostly black.
constexpr double kMostlyBlack = 0.5;
constexpr double kOwnFrame = 0.8;

// A window manager of the test's own on the X server, ended with the test.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("DISPLAY=")) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "openbox";
    std::string no_session = "--sm-disable";
    char* argv[] = {program.data(), no_session.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

constexpr char kConnected[] = "Conectado com sucesso ao WebSocket";

bool starts(const std::string& text, const std::string& prefix) { return text.starts_with(prefix); }

// One launcher on the test's X server.
struct Launcher {
  fs::path dir;
  halvotest::WindowDriver driver;
  pid_t pid = -1;
  int starts = 0;

  explicit Launcher(fs::path d) : dir(std::move(d)), driver(dir / "driver") {}

  fs::path logs() const { return dir / "logs"; }
  std::string report() const {
    return halvotest::read_file(dir / "out.txt") + "\n" + halvotest::launcher_log_text(logs());
  }

  void write_config(const std::string& api_url) {
    fs::create_directories(dir);
    std::ofstream(dir / "config.json") << nlohmann::json{
        {"api_url", api_url},
        {"server_url", api_url},
        {"update_url", api_url},
        {"setup_completed", true}}.dump(2);
  }

  void start(const std::string& display) {
    // The driver of a new process counts its requests from the first again.
    driver = halvotest::WindowDriver(dir / ("driver-" + std::to_string(++starts)));
    std::vector<std::string> env = halvotest::launcher_env(dir, logs());
    for (auto& e : env)
      if (e.starts_with("QT_QPA_PLATFORM=")) e = "QT_QPA_PLATFORM=xcb";
    env.push_back("DISPLAY=" + display);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.push_back("QSG_INFO=1");
    // Whatever the environment running the tests chose, the launcher picks its render loop.
    env.push_back("QSG_RENDER_LOOP=");
    for (auto& e : driver.env()) env.push_back(e);
    pid = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                   dir / "out.txt");
  }

  std::size_t count(const std::string& needle) const {
    const std::string text = halvotest::launcher_log_text(logs());
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  bool logged(const std::string& needle) const {
    return halvotest::wait_until(
        [&] { return halvotest::launcher_log_text(logs()).find(needle) != std::string::npos; },
        60s);
  }

  void stop() {
    ::kill(pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(pid, 60s), 0) << report();
    pid = -1;
  }
};

// A window's own frame, as its scene graph draws it; empty (with the reason) when not to be had.
using FrameOf = std::function<std::optional<QImage>(const std::string& title, std::string& error)>;

class RealDisplay {
 public:
  RealDisplay(std::string display, Screen& screen, Launcher& launcher)
      : display_(std::move(display)), screen_(screen), launcher_(&launcher) {}
  // Windows of the test's own (the planted ones), whose frames `frame_of` gives.
  RealDisplay(std::string display, Screen& screen, FrameOf frame_of)
      : display_(std::move(display)), screen_(screen), frame_of_(std::move(frame_of)) {}

  // Takes the screen as it is before a user's step.
  void before() { before_ = screen_.grab(screen_.whole()); }

  // Waits until the window is viewable and the screen shows its own frame there.
  ::testing::AssertionResult drawn(const std::string& what,
                                   const std::function<bool(const std::string&)>& title,
                                   std::chrono::milliseconds limit = kDrawLimit) {
    std::optional<Screen::Shown> w;
    Look last;
    std::string error;
    const bool ok = halvotest::wait_until(
        [&] {
          w = screen_.window(title);
          if (!w) return false;
          // The frame first: a screen read after it shows at least that frame once drawn.
          auto frame = own_frame(w->title, error);
          if (!frame) return false;
          last = look(screen_.grab(w->area), before_, *frame, w->x, w->y);
          return last.black < kMostlyBlack && last.own >= kOwnFrame;
        },
        limit);
    if (ok) return ::testing::AssertionSuccess();
    std::ostringstream why;
    why << what << " on " << display_ << ": ";
    if (!w)
      why << "no viewable window";
    else
      why << "\"" << w->title << "\" at " << w->area.x << "," << w->area.y << " " << w->area.width
          << "x" << w->area.height << " shows " << last.own * 100
          << "% of its own frame's telling pixels, " << last.black * 100 << "% black and "
          << last.unchanged * 100 << "% as the screen was before"
          << (error.empty() ? "" : " (grab: " + error + ")");
    return ::testing::AssertionFailure()
           << why.str() << "\n"
           << (launcher_ != nullptr ? launcher_->report() : std::string());
  }

 private:
  std::optional<QImage> own_frame(const std::string& title, std::string& error) const {
    if (frame_of_) return frame_of_(title, error);
    const fs::path png = launcher_->dir / "frame.png";
    fs::remove(png);
    if (!launcher_->driver.grab(title, png)) {
      error = launcher_->driver.last_error();
      return std::nullopt;
    }
    QImage frame(QString::fromStdString(png.string()));
    if (frame.isNull()) return std::nullopt;
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  std::string display_;
  Screen& screen_;
  Launcher* launcher_ = nullptr;
  FrameOf frame_of_;
  Image before_;
};

// A window of the test's own on the X server, the check's planted case: it never draws, shows a
// stale frame of its own (an earlier frame, whose lower half showed another page), or draws its
// own frame (the control, which the check must pass). Its own frame: coloured bands with a light
// stripe every 40 pixels.
class PlantedWindow {
 public:
  enum class Draws { never, stale, own };
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 320;
  static constexpr char kTitle[] = "Janela plantada";

  static QImage frame(bool stale) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool lower = y >= kHeight / 2;
        std::uint32_t rgb = (x / 40) % 2 ? 0x2a6fdb : 0xe8eef8;
        if (stale && lower) rgb = (x / 40) % 2 ? 0xd94a2b : 0x1d1f24;
        image.setPixel(x, y, 0xff000000u | rgb);
      }
    return image;
  }

  PlantedWindow(const std::string& display, Draws draws) {
    int number = 0;
    conn_ = xcb_connect(display.c_str(), &number);
    if (xcb_connection_has_error(conn_) != 0) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < number; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    window_ = xcb_generate_id(conn_);
    // No background: a window that never draws keeps what the screen showed there.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, kWidth, kHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    auto* utf8 =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, 11, "UTF8_STRING"), nullptr);
    auto* name =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, 12, "_NET_WM_NAME"), nullptr);
    if (utf8 != nullptr && name != nullptr)
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, name->atom, utf8->atom, 8,
                          std::strlen(kTitle), kTitle);
    std::free(utf8);
    std::free(name);
    xcb_map_window(conn_, window_);
    xcb_flush(conn_);
    if (draws == Draws::never) return;
    // Drawn once its first exposure has come, as a window draws.
    const auto until = std::chrono::steady_clock::now() + 10s;
    bool exposed = false;
    while (!exposed && std::chrono::steady_clock::now() < until) {
      if (auto* e = xcb_poll_for_event(conn_)) {
        exposed = (e->response_type & 0x7f) == XCB_EXPOSE;
        std::free(e);
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    put(screen, frame(draws == Draws::stale));
  }
  ~PlantedWindow() {
    if (window_ != 0) xcb_destroy_window(conn_, window_);
    xcb_disconnect(conn_);
  }
  PlantedWindow(const PlantedWindow&) = delete;
  PlantedWindow& operator=(const PlantedWindow&) = delete;
  bool ok() const { return xcb_connection_has_error(conn_) == 0 && window_ != 0; }

 private:
  // The image's pixels into the window, in bands (24-bit depth: four bytes a pixel, blue first).
  void put(xcb_screen_t* screen, const QImage& image) {
    const xcb_gcontext_t gc = xcb_generate_id(conn_);
    xcb_create_gc(conn_, gc, window_, 0, nullptr);
    constexpr int kBand = 32;
    std::vector<std::uint8_t> data;
    for (int y = 0; y < kHeight; y += kBand) {
      const int rows = std::min(kBand, kHeight - y);
      data.assign(static_cast<std::size_t>(kWidth) * rows * 4, 0);
      for (int r = 0; r < rows; ++r)
        for (int x = 0; x < kWidth; ++x) {
          const QRgb p = image.pixel(x, y + r);
          std::uint8_t* at = &data[(static_cast<std::size_t>(r) * kWidth + x) * 4];
          at[0] = static_cast<std::uint8_t>(qBlue(p));
          at[1] = static_cast<std::uint8_t>(qGreen(p));
          at[2] = static_cast<std::uint8_t>(qRed(p));
        }
      xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc, kWidth,
                    static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0,
                    screen->root_depth, static_cast<std::uint32_t>(data.size()), data.data());
    }
    xcb_free_gc(conn_, gc);
    xcb_flush(conn_);
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t window_ = 0;
};

// Signs in through the backend's API: the user's id and token.
std::pair<std::string, std::string> api_login(const halvotest::DevServer& server,
                                              const std::string& login,
                                              const std::string& password) {
  const auto r = server.call("POST", "/api/auth/login",
                             nlohmann::json{{"login", login}, {"password", password}}.dump(),
                             {"Content-Type: application/json"});
  const auto body = nlohmann::json::parse(r.body, nullptr, false);
  if (r.status != 200 || !body.is_object()) return {};
  return {body["user"].value("id", ""), body.value("token", "")};
}

// A bare X server large enough for the main window beside the others; its line (the display's
// number) is empty when Xvfb did not start.
halvotest::ReadyProcess start_xvfb() {
  return halvotest::ReadyProcess("Xvfb", {"-displayfd", "{fd}", "-noreset", "-nolisten", "tcp",
                                          "-screen", "0", "1280x800x24"});
}

void every_window_draws(bool with_window_manager) {
  halvotest::ReadyProcess xvfb = start_xvfb();
  if (xvfb.line().empty()) GTEST_SKIP() << "needs Xvfb: the windows are drawn on an X server";
  const std::string display = ":" + xvfb.line();
  Screen screen(display);
  ASSERT_TRUE(screen.ok()) << display;
  std::optional<WindowManager> wm;
  if (with_window_manager) {
    wm.emplace(display);
    ASSERT_TRUE(wm->started()) << "openbox did not start (tools/install-deps.sh installs it)";
    ASSERT_TRUE(halvotest::wait_until([&] { return screen.managed(); }, 30s))
        << "openbox did not take the screen";
  }

  // The demo backend, where marina also owns a game with a release (her library lists it).
  halvotest::GameServer games({{"real-display", "Real Display", false, std::nullopt, {}}},
                              {"marina"});
  games.pack("real-display", "1.0.0", {{"data.pak", std::string(4096, 'x')}});
  const halvotest::DevServer& server = games.server();
  halvotest::TempDir tmp;
  Launcher launcher(tmp / "marina");
  RealDisplay real(display, screen, launcher);
  auto& driver = launcher.driver;
  launcher.write_config(server.base_url());

  real.before();
  launcher.start(display);
  ASSERT_TRUE(driver.wait_shown("username_field", 60s)) << launcher.report();
  EXPECT_TRUE(real.drawn("the login window",
                         [](const std::string& t) { return t == "Entrar no HalvoLauncher"; }));
  // The software rasteriser draws, with the loop the launcher chose for it.
  const std::string out = halvotest::read_file(launcher.dir / "out.txt");
  ASSERT_NE(out.find("RENDERER: llvmpipe"), std::string::npos) << out;
  EXPECT_NE(out.find("basic render loop"), std::string::npos) << out;

  // The main window after a sign-in by the form.
  real.before();
  ASSERT_TRUE(driver.type("username_field", "marina") &&
              driver.type("password_field", "marina123") && driver.click("submit_button"))
      << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("friends_menu_button", 60s)) << launcher.report();
  EXPECT_TRUE(real.drawn("the main window after a sign-in",
                         [](const std::string& t) { return starts(t, "HalvoLauncher - "); }));

  launcher.stop();

  // The next start opens the main window of the saved session at once: each window after it.
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return !screen.window([](const std::string& t) { return starts(t, "HalvoLauncher - "); });
      },
      30s));
  const std::size_t connected = launcher.count(kConnected);
  real.before();
  launcher.start(display);
  ASSERT_TRUE(driver.wait_shown("friends_menu_button", 60s)) << launcher.report();
  EXPECT_TRUE(real.drawn("the main window of a saved session",
                         [](const std::string& t) { return starts(t, "HalvoLauncher - "); }));

  // A toast: a friend's message.
  const auto [marina_id, marina_token] = api_login(server, "marina", "marina123");
  const auto [rafa_id, rafa_token] = api_login(server, "rafa", "rafa123");
  ASSERT_FALSE(marina_id.empty() || rafa_token.empty());
  ASSERT_TRUE(halvotest::wait_until([&] { return launcher.count(kConnected) > connected; }, 60s))
      << launcher.report();
  real.before();
  const auto sent =
      server.call("POST", "/api/chat/" + marina_id, nlohmann::json{{"content", "oi marina"}}.dump(),
                  {"Content-Type: application/json", "Authorization: Bearer " + rafa_token});
  ASSERT_EQ(sent.status, 201) << sent.body;
  EXPECT_TRUE(real.drawn("a toast",
                         [](const std::string& t) { return t == "Notificação - HalvoLauncher"; }));

  // The friends window from the Friends menu.
  real.before();
  ASSERT_TRUE(driver.click("friends_menu_button") && driver.wait_shown("friends_list_entry") &&
              driver.click("friends_list_entry"))
      << driver.last_error();
  EXPECT_TRUE(real.drawn("the friends window",
                         [](const std::string& t) { return t == "Amigos - HalvoLauncher"; }));

  // A chat window from a row of the friends window.
  ASSERT_TRUE(driver.wait_shown("friends_frame/friend_row_area")) << launcher.report();
  real.before();
  ASSERT_TRUE(driver.click("friends_frame/friend_row_area")) << driver.last_error();
  EXPECT_TRUE(
      real.drawn("a chat window", [](const std::string& t) { return starts(t, "Chat - "); }));

  // The settings window from the brand menu.
  real.before();
  ASSERT_TRUE(driver.click("brand_button") && driver.wait_shown("account_settings") &&
              driver.click("account_settings"))
      << driver.last_error();
  EXPECT_TRUE(real.drawn("the settings window", [](const std::string& t) {
    return t == "Configurações - HalvoLauncher";
  }));

  // A game's properties window from its library row's context menu.
  ASSERT_TRUE(driver.click("library_tab")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("library_row_0", 60s)) << launcher.report();
  real.before();
  ASSERT_TRUE(driver.right_click("library_row_0") && driver.wait_shown("library_menu_properties") &&
              driver.click("library_menu_properties"))
      << driver.last_error();
  EXPECT_TRUE(real.drawn("a properties window",
                         [](const std::string& t) { return t.ends_with(" - Propriedades"); }));
  launcher.stop();

  // The login window at a start whose saved session the backend refuses.
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return !screen.window([](const std::string& t) { return starts(t, "HalvoLauncher - "); });
      },
      30s));
  server.add_fault({{"path", "/api/users/me"}, {"status", 401}});
  real.before();
  launcher.start(display);
  ASSERT_TRUE(launcher.logged("Stored session was refused by the backend")) << launcher.report();
  EXPECT_TRUE(real.drawn("the login window after a refused session",
                         [](const std::string& t) { return t == "Entrar no HalvoLauncher"; }));
  launcher.stop();
}

// The check itself, on planted windows of the test's own on a bare X server: a window that never
// draws and one that shows a stale frame of its own fail it; the same window drawing its own frame
// passes it.
TEST(RealDisplayCheck, FailsAPlantedWindowThatNeverDrawsOrShowsAStaleFrame) {
  halvotest::ReadyProcess xvfb = start_xvfb();
  if (xvfb.line().empty()) GTEST_SKIP() << "needs Xvfb: the windows are drawn on an X server";
  const std::string display = ":" + xvfb.line();
  Screen screen(display);
  ASSERT_TRUE(screen.ok()) << display;
  const FrameOf own = [](const std::string&, std::string&) -> std::optional<QImage> {
    return PlantedWindow::frame(false);
  };
  const auto planted = [](const std::string& t) { return t == PlantedWindow::kTitle; };
  const struct {
    const char* name;
    PlantedWindow::Draws draws;
    bool passes;
  } cases[] = {{"never drawn", PlantedWindow::Draws::never, false},
               {"a stale frame", PlantedWindow::Draws::stale, false},
               {"its own frame", PlantedWindow::Draws::own, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RealDisplay real(display, screen, own);
    real.before();
    {
      PlantedWindow window(display, c.draws);
      ASSERT_TRUE(window.ok());
      ASSERT_TRUE(halvotest::wait_until([&] { return screen.window(planted).has_value(); }, 10s));
      const auto result = real.drawn(c.name, planted, 3s);
      EXPECT_EQ(bool(result), c.passes) << result.message();
    }
    ASSERT_TRUE(halvotest::wait_until([&] { return !screen.window(planted); }, 10s));
  }
}

TEST(RealDisplay, EveryWindowDrawsOnTheBareXServer) { every_window_draws(false); }

TEST(RealDisplay, EveryWindowDrawsUnderAWindowManager) { every_window_draws(true); }

}  // namespace
