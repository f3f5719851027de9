// The SDK's example game (the demo game "Nebula Drift" is a copy of it): connects to the launcher
// with the environment a launched game receives, says hello and prints every event as one line on
// stdout until it is rejected or the run time is over. Once welcomed it sets its rich presence,
// asks for the friend list and hosts a world: a UDP echo socket on 127.0.0.1 announced with
// "hosting". A few seconds after the first welcome it stores its stats with the achievement
// "first_flight" unlocked, a little later "dying_sun". It keeps a save file,
// saves/slot1.sav below its working folder (the launcher starts a game in its install folder),
// written again every few seconds and when the run ends.
//
// With a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) it also opens a window of its
// own: a space scene with what the SDK did (the signed-in user, the achievements unlocked, the
// hosted world) and the overlay key, Shift+Tab. That key asks the launcher for the overlay UI
// ("open_overlay_ui"), connects the overlay link, composes the host's windows over the scene and
// forwards pointer, wheel and key input to them; the key again hides the overlay (the link stays,
// so it shows again at once). The overlay also closes when the link says so: every window closed
// (the link is then ended), every window minimised, a hand-over to the launcher, or the link's end.
// Closing the window ends the run like the run time does.
//   halvo-example-game [--seconds N] [--presence TEXT] [--plain] [+connect HOST:PORT]
// --plain: the hello, the presence and the friend list only (no stats, world or save file).
// +connect (or HALVO_SERVER): the launcher started it into a friend's world at that address; it
// then hosts no world of its own and shows whose world it plays in (HALVO_JOIN_HOST, the host's
// name).
// Other "--name value" pairs (the launcher's own, such as "--username NAME") are skipped.
// Exit status: 0 after the run time, 2 without launcher environment, 3 when rejected.
//
// For tests, HALVO_DEMO_SCRIPT names a file of steps that the windowed game plays on itself once
// its window shows and the launcher welcomed it, one a line, positions in the window's logical
// pixels; each step is printed ("script step N ...") and has 60 s, then "script done" or
// "script failed: step N ...", which ends the run with exit status 5:
//   overlay_key                 a press and release of Shift+Tab sent to the window
//   click X Y | move X Y        a left click (press and release) or a pointer move there
//   wheel X Y DELTA             a wheel turn (DELTA in eighths of a degree, 120 a notch)
//   type TEXT                   a key press and release for every character of TEXT
//   wait_overlay open|hidden|closed    the overlay is in that state (closed: no link)
//   wait_frame W                a frame of the overlay's window W has been composed (since the
//                               game started)
//   wait_window_closed W        the link said that window W closed
//   mark W                      remembers the overlay's window W's picture as it is now
//   wait_change W X Y WIDTH HEIGHT   that rectangle of window W (its logical pixels) differs
//                               from the remembered picture
//   save NAME                   writes the window's picture as NAME.png into HALVO_DEMO_OUT
//                               and each overlay window's composed picture as NAME-window-W.png
//   wait_file NAME              a file NAME has appeared in HALVO_DEMO_OUT (the test's turn)
//   quit                        ends the run as its run time does

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRasterWindow>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/text.h"
#include "base/tsan.h"
#include "halvo_sdk/client.h"
#include "loopback_udp.h"
#include "overlay_link_client.h"

namespace {

namespace fs = std::filesystem;
namespace ov = halvo_sdk::overlay;
using Clock = std::chrono::steady_clock;
using halvo_examples::describe;
using halvo_examples::Overload;
using halvo_examples::Picture;

constexpr auto kFirstStats = std::chrono::seconds(3);
constexpr auto kSecondStats = std::chrono::seconds(8);
constexpr auto kSaveEvery = std::chrono::seconds(3);
const fs::path kSaveFile = "saves/slot1.sav";

// The flight so far: what the stats report and the save file keeps.
struct Flight {
  Clock::time_point started = Clock::now();
  double systems_visited = 0;
  double hours() const {
    return std::chrono::duration<double>(Clock::now() - started).count() / 3600.0;
  }
};

// Writes the save file beside itself and renames it into place, so that a sync never finds it
// half written.
void write_save(const Flight& flight) {
  std::error_code ec;
  fs::create_directories(kSaveFile.parent_path(), ec);
  const fs::path part = kSaveFile.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "Nebula Drift\nsistemas_visitados=" << flight.systems_visited
        << "\nhoras_de_voo=" << flight.hours() << "\n";
    if (!out.flush()) {
      std::cout << "save failed: " << part.string() << std::endl;
      return;
    }
  }
  fs::rename(part, kSaveFile, ec);
  if (ec) std::cout << "save failed: " << ec.message() << std::endl;
}

// One unlock of the demo's timeline.
struct Milestone {
  std::chrono::seconds after;  // after the first welcome
  const char* achievement;
  double systems_visited;
  bool stored = false;
};

// Bounds of the launcher's texts in the game's window.
constexpr std::size_t kMaxNameCharacters = 40;
constexpr std::size_t kMaxShownAchievements = 6;
constexpr std::size_t kMaxErrorCharacters = 120;

std::string cut(const std::string& text, std::size_t characters) {
  return std::string(halvolauncher::base::text::character_prefix(text, characters));
}

// The game's play apart from how it is shown: the launcher's events, the stats timeline, the
// save file and the hosted world. One thread (the console loop or the window's timer).
// A friend's world the launcher started the game into.
struct JoinedWorld {
  std::string host;     // the host's name, empty when the launcher gave none
  std::string address;  // HOST:PORT
};

class Play {
 public:
  Play(halvo_sdk::SdkClient client, std::string presence, bool plain,
       std::optional<JoinedWorld> joined)
      : client_(std::move(client)),
        presence_(std::move(presence)),
        plain_(plain),
        joined_(std::move(joined)) {
    if (joined_)
      std::cout << "joined " << (joined_->host.empty() ? std::string("a friend") : joined_->host)
                << "'s world at " << joined_->address << std::endl;
    if (!plain_ && !joined_) {
      world_.emplace();
      if (const auto port = world_->bind_loopback(); port != 0)
        world_address_ = "127.0.0.1:" + std::to_string(port);
      else
        std::cout << "no world: cannot bind a UDP socket" << std::endl;
    }
    if (!plain_) write_save(flight_);
  }

  // Handles what the launcher sent and what is due, waiting up to `wait` for an event or a
  // datagram. False once the launcher refused the hello.
  bool step(std::chrono::milliseconds wait) {
    const bool hosting = world_ && !world_address_.empty();
    // With a world to serve the wait is on its socket below, else on the launcher's events.
    auto event = hosting || wait.count() == 0 ? halvo_sdk::poll_event(client_)
                                              : halvo_sdk::wait_event(client_, wait);
    bool rejected = false;
    for (; event; event = halvo_sdk::poll_event(client_)) {
      std::visit(Overload{
                     [&](const halvo_sdk::SdkEvent::Connected& c) {
                       std::cout << "connected " << c.user.username << std::endl;
                       // Kept cut to what the window shows of it.
                       player_ =
                           halvo_sdk::SdkUser{c.user.id, cut(c.user.username, kMaxNameCharacters),
                                              cut(c.user.display_name, kMaxNameCharacters)};
                       halvo_sdk::send(client_, halvo_sdk::client::SetRichPresence{presence_});
                       halvo_sdk::get_friends(client_);
                       if (!first_welcome_) first_welcome_ = Clock::now();
                       // Every connection is a new session: the world is announced on each.
                       if (!world_address_.empty() &&
                           halvo_sdk::send(client_, halvo_sdk::client::Hosting{world_address_})) {
                         std::cout << "hosting " << world_address_ << std::endl;
                         world_announced_ = true;
                       }
                     },
                     [&](const halvo_sdk::SdkEvent::Message& m) {
                       std::cout << "message " << describe(m.message) << std::endl;
                       note_unlocks(m.message);
                       if (on_message) on_message(m.message);
                     },
                     [&](const halvo_sdk::SdkEvent::Disconnected&) {
                       std::cout << "disconnected" << std::endl;
                       player_.reset();
                     },
                     [&](const halvo_sdk::SdkEvent::Rejected& r) {
                       std::cout << "rejected " << r.reason << std::endl;
                       rejected = true;
                     },
                 },
                 event->value);
      if (rejected) return false;
    }

    if (!plain_ && first_welcome_) {
      for (auto& m : milestones_) {
        if (m.stored || Clock::now() < *first_welcome_ + m.after) continue;
        flight_.systems_visited = m.systems_visited;
        halvo_sdk::client::StoreStats stats{
            halvo_sdk::next_request_id(client_),
            {m.achievement},
            {{"systems_visited", flight_.systems_visited}, {"flight_hours", flight_.hours()}}};
        // Not connected: tried again on the next round.
        if (!halvo_sdk::send(client_, stats)) break;
        m.stored = true;
        std::cout << "stored stats with " << m.achievement << std::endl;
      }
    }
    if (!plain_ && Clock::now() >= next_save_) {
      write_save(flight_);
      next_save_ = Clock::now() + kSaveEvery;
    }

    // A few datagrams a round at most, so that a flood cannot hold the game up.
    if (hosting)
      for (int n = 0; n < 64 && world_->readable(n == 0 ? wait : std::chrono::milliseconds(0)); ++n)
        if (const long got = world_->echo_one(datagram_.data(), datagram_.size()); got >= 0)
          std::cout << "echoed " << got << " bytes" << std::endl;
    return true;
  }

  // The run's end: the save file once more.
  void finish() {
    if (!plain_) write_save(flight_);
  }

  const halvo_sdk::SdkClient& client() const { return client_; }
  bool plain() const { return plain_; }
  const std::optional<halvo_sdk::SdkUser>& player() const { return player_; }
  const std::vector<std::string>& unlocked() const { return unlocked_; }
  std::string hosted_world() const { return world_announced_ ? world_address_ : std::string(); }
  const std::optional<JoinedWorld>& joined_world() const { return joined_; }
  double systems_visited() const { return flight_.systems_visited; }

  // Each of the launcher's messages after it was printed (the window's overlay replies).
  std::function<void(const halvo_sdk::ServerMessage&)> on_message;

 private:
  // The achievements the launcher says were unlocked, by their shown names (bounded).
  void note_unlocks(const halvo_sdk::ServerMessage& message) {
    auto add = [&](const halvo_sdk::SdkAchievement& a) {
      std::string name =
          cut(a.display_name.empty() ? a.api_name : a.display_name, kMaxNameCharacters);
      if (unlocked_.size() >= kMaxShownAchievements ||
          std::find(unlocked_.begin(), unlocked_.end(), name) != unlocked_.end())
        return;
      unlocked_.push_back(std::move(name));
    };
    if (auto* s = std::get_if<halvo_sdk::server::StatsStored>(&message))
      for (const auto& a : s->unlocked) add(a);
    else if (auto* u = std::get_if<halvo_sdk::server::AchievementUnlocked>(&message))
      add(u->achievement);
  }

  halvo_sdk::SdkClient client_;
  std::string presence_;
  bool plain_;
  std::optional<JoinedWorld> joined_;
  Flight flight_;
  std::vector<Milestone> milestones_ = {{kFirstStats, "first_flight", 1},
                                        {kSecondStats, "dying_sun", 3}};
  std::optional<Clock::time_point> first_welcome_;
  std::optional<halvo_examples::Udp> world_;
  std::string world_address_;
  bool world_announced_ = false;
  std::optional<halvo_sdk::SdkUser> player_;
  std::vector<std::string> unlocked_;
  Clock::time_point next_save_ = Clock::now() + kSaveEvery;
  std::vector<char> datagram_ = std::vector<char>(65536);
};

// ---- the overlay link ----

// Bounds of what the host may make the game keep: windows, one picture's bytes, host messages
// not yet handled, input messages not yet written.
constexpr std::size_t kMaxOverlayWindows = 16;
constexpr std::uint64_t kMaxPictureBytes = 16ull << 20;  // 2048 x 2048
constexpr std::size_t kMaxPendingHostMessages = 1024;
constexpr std::size_t kMaxPendingInput = 256;
constexpr auto kConnectTime = std::chrono::seconds(10);

// The link to the overlay UI host: "overlay-link" connects, says the hello and reads the host's
// messages (composing its frames into the windows' pictures); "overlay-input" writes the game's
// input. `changed` runs on those threads after each change; the owner takes the news on its own
// thread. Dropping the link ends it.
class OverlayLink {
 public:
  struct News {
    bool connected = false;  // the hello went out (once)
    bool ended = false;      // the link is over (once); `error` says why when it broke
    std::string error;
    std::vector<halvo_sdk::HostMessage> messages;
    std::vector<std::uint32_t> first_frames;  // windows whose first frame was composed
  };

  OverlayLink(std::string endpoint, std::string token, double scale, std::function<void()> changed)
      : changed_(std::move(changed)) {
    reader_ = std::thread([this, endpoint = std::move(endpoint), token = std::move(token), scale] {
      run_reader(endpoint, token, scale);
    });
    writer_ = std::thread([this] { run_writer(); });
  }
  ~OverlayLink() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (stream_) stream_->shutdown();
    }
    cancel_ = true;
    wake_.notify_all();
    reader_.join();
    writer_.join();
  }
  OverlayLink(const OverlayLink&) = delete;
  OverlayLink& operator=(const OverlayLink&) = delete;

  // Queues one message for the host. A pointer move replaces a move to the same window still
  // queued; past the bound the message is dropped (a host that reads nothing holds no memory).
  void send(const halvo_sdk::GameMessage& message) {
    auto bytes = halvo_sdk::encode_game_message(message);
    if (!bytes) return;
    const auto* p = std::get_if<ov::Pointer>(&message);
    const bool move = p != nullptr && p->kind == "move";
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (move && !outgoing_.empty() && outgoing_.back().move_of == p->window) {
      outgoing_.back().bytes = std::move(*bytes);
    } else {
      if (outgoing_.size() >= kMaxPendingInput) return;
      outgoing_.push_back({std::move(*bytes), move ? std::optional(p->window) : std::nullopt});
    }
    wake_.notify_all();
  }

  News take() {
    std::lock_guard lock(mutex_);
    News out = std::move(news_);
    news_ = {};
    return out;
  }

  // Calls `f(window, picture)` for each composed picture, under the link's lock.
  template <class F>
  void with_pictures(F f) {
    std::lock_guard lock(mutex_);
    for (const auto& [window, picture] : pictures_)
      if (picture.width != 0) f(window, picture);
  }
  template <class F>
  void with_picture(std::uint32_t window, F f) {
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(window);
    if (it != pictures_.end() && it->second.width != 0) f(it->second);
  }

 private:
  struct Outgoing {
    std::string bytes;
    std::optional<std::uint32_t> move_of;  // a pointer move to this window
  };

  void end(std::string error) {
    {
      std::lock_guard lock(mutex_);
      if (news_ended_) return;
      news_ended_ = true;
      news_.ended = true;
      news_.error = std::move(error);
    }
    changed_();
  }

  void run_reader(const std::string& endpoint, const std::string& token, double scale) {
    auto connected =
        halvo_examples::connect_overlay_link(endpoint, Clock::now() + kConnectTime, &cancel_);
    if (!connected.stream) return end(cancel_ ? std::string() : connected.error);
    {
      std::lock_guard lock(mutex_);
      stream_ = std::move(connected.stream);
      if (stopping_) {
        stream_->shutdown();
        return;
      }
    }
    // The hello goes first, before any input the writer holds.
    if (!halvo_examples::send_link_message(*stream_, ov::Hello{token, scale}))
      return end("the link hello could not be sent");
    {
      std::lock_guard lock(mutex_);
      news_.connected = true;
      hello_sent_ = true;
    }
    wake_.notify_all();
    changed_();

    halvo_sdk::LinkReader reader([this](std::span<char> b) { return stream_->read_some(b); });
    for (;;) {
      auto message = reader.next();
      if (!message) return end(message.error().chain());
      if (!*message) return end("");
      if (!take_message(std::move(**message))) return end("the overlay host sends too much");
      changed_();
    }
  }

  // Composes a frame or queues a host message; false when the host is past a bound.
  bool take_message(halvo_sdk::LinkMessage message) {
    std::lock_guard lock(mutex_);
    if (auto* frame = std::get_if<halvo_sdk::LinkFrame>(&message)) {
      const auto& h = frame->header;
      if (std::uint64_t(h.width) * h.height * 4 > kMaxPictureBytes) return true;  // not shown
      if (!pictures_.contains(h.window) && pictures_.size() >= kMaxOverlayWindows) return true;
      Picture& picture = pictures_[h.window];
      const bool first = picture.width == 0;
      halvo_examples::compose(picture, *frame);
      if (first && picture.width != 0) news_.first_frames.push_back(h.window);
      return true;
    }
    auto host = halvo_sdk::read_host_message(std::get<halvo_sdk::LinkJson>(message).text);
    if (!host) return true;  // a message of a newer host: skipped
    if (auto* closed = std::get_if<ov::WindowClosed>(&*host)) pictures_.erase(closed->window);
    if (news_.messages.size() >= kMaxPendingHostMessages) return false;
    news_.messages.push_back(std::move(*host));
    return true;
  }

  void run_writer() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (hello_sent_ && !outgoing_.empty()); });
      if (stopping_) return;
      const std::string bytes = std::move(outgoing_.front().bytes);
      outgoing_.pop_front();
      lock.unlock();
      const bool written = stream_->write_all(bytes);
      lock.lock();
      if (!written) return;  // the reader sees the link's end
    }
  }

  std::function<void()> changed_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<halvo_sdk::LocalStream> stream_;  // set once, under the lock
  bool stopping_ = false;
  bool hello_sent_ = false;
  bool news_ended_ = false;
  std::deque<Outgoing> outgoing_;
  std::map<std::uint32_t, Picture> pictures_;
  News news_;
  std::thread reader_;
  std::thread writer_;
};

// ---- the window ----

// UI texts.
constexpr const char* kTitle = "Nebula Drift";
constexpr const char* kConnectingText = "Conectando ao HalvoLauncher...";
constexpr const char* kPlayerPrefix = "Jogador: ";
constexpr const char* kAchievementsPrefix = "Conquistas: ";
constexpr const char* kNoAchievementsText = "nenhuma ainda";
constexpr const char* kWorldPrefix = "Mundo hospedado em ";
// A friend's world: "Mundo de " + the host's name + " (" + the address + ")".
constexpr const char* kJoinedPrefix = "Mundo de ";
constexpr const char* kJoinedNoHostText = "um amigo";
constexpr const char* kNoWorldText = "Nenhum mundo hospedado";
constexpr const char* kSystemsPrefix = "Sistemas visitados: ";
constexpr const char* kOpenKeyText = "Shift+Tab: abrir o overlay do HalvoLauncher";
constexpr const char* kCloseKeyText = "Shift+Tab: fechar o overlay";
constexpr const char* kOpeningText = "Abrindo o overlay...";
constexpr const char* kOverlayFailedPrefix = "O overlay não abriu: ";
constexpr const char* kNoAnswerText = "o HalvoLauncher não respondeu";
constexpr const char* kNotConnectedText = "sem conexão com o HalvoLauncher";

constexpr auto kAnswerTime = std::chrono::seconds(15);
constexpr auto kScriptStepTime = std::chrono::seconds(60);
constexpr int kScriptFailed = 5;
constexpr double kFirstWindowMargin = 24;
constexpr double kCascade = 32;
constexpr double kKeepVisible = 60;

enum class OverlayState { Closed, Asking, Connecting, Open, Hidden };

const char* state_name(OverlayState s) {
  switch (s) {
    case OverlayState::Closed:
      return "closed";
    case OverlayState::Asking:
      return "asking";
    case OverlayState::Connecting:
      return "connecting";
    case OverlayState::Open:
      return "open";
    case OverlayState::Hidden:
      return "hidden";
  }
  return "?";
}

// One of the host's windows as the game places it (logical pixels of the game's window).
struct OverlayWindow {
  std::uint32_t id = 0;
  QPointF pos;
  QSizeF size;  // from "window_opened"; the composed picture's size once there is one
  double drag_height = 0;
  double drag_right_inset = 0;
  bool minimized = false;
  bool drawn = false;  // its first frame was composed
};

bool is_overlay_key(const QKeyEvent& e) {
  return e.key() == Qt::Key_Backtab ||
         (e.key() == Qt::Key_Tab && (e.modifiers() & Qt::ShiftModifier));
}

int modifier_bits(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? ov::kShiftModifier : 0) |
         (m & Qt::ControlModifier ? ov::kControlModifier : 0) |
         (m & Qt::AltModifier ? ov::kAltModifier : 0);
}

std::optional<std::string> button_name(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return "left";
    case Qt::RightButton:
      return "right";
    case Qt::MiddleButton:
      return "middle";
    default:
      return std::nullopt;
  }
}

// Writes the image as PNG beside its place and renames it there: whole or not at all.
bool save_png(const QImage& image, const fs::path& path) {
  const fs::path partial = path.string() + ".partial";
  if (!image.save(QString::fromStdString(partial.string()), "PNG")) return false;
  std::error_code ec;
  fs::rename(partial, path, ec);
  return !ec;
}

class GameWindow : public QRasterWindow {
 public:
  explicit GameWindow(Play& play) : play_(play) {
    setTitle(kTitle);
    resize(1024, 720);
    setMinimumSize(QSize(640, 480));
    play_.on_message = [this](const halvo_sdk::ServerMessage& m) { on_launcher_message(m); };
    QObject::connect(&tick_, &QTimer::timeout, [this] { on_tick(); });
    tick_.start(20);
  }
  ~GameWindow() override { end_link(); }

  // The steps of HALVO_DEMO_SCRIPT, played once the window shows; `out`: where "save" writes.
  void play_script(std::vector<std::string> steps, fs::path out) {
    script_ = std::move(steps);
    script_out_ = std::move(out);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    draw(p);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (is_overlay_key(*e)) {
      if (!e->isAutoRepeat()) toggle_overlay();
      return;
    }
    if (state_ == OverlayState::Open && focus_ && find(*focus_))
      link_->send(ov::Key{*focus_, "down", e->key(), e->text().toStdString(),
                          modifier_bits(e->modifiers())});
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (is_overlay_key(*e)) return;
    if (state_ == OverlayState::Open && focus_ && find(*focus_))
      link_->send(
          ov::Key{*focus_, "up", e->key(), e->text().toStdString(), modifier_bits(e->modifiers())});
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (state_ != OverlayState::Open) return;
    const QPointF at = e->position();
    if (capture_) {
      if (auto* w = find(*capture_)) send_pointer(*w, "down", at, button_name(e->button()));
      return;
    }
    OverlayWindow* w = window_at(at);
    if (w == nullptr) return;
    raise(w->id);
    w = find(focus_.emplace(w->id));
    const QPointF local = at - w->pos;
    if (e->button() == Qt::LeftButton && local.y() < w->drag_height &&
        local.x() < w->size.width() - w->drag_right_inset) {
      drag_ = Drag{w->id, local};
      return;
    }
    capture_ = w->id;
    send_pointer(*w, "down", at, button_name(e->button()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (state_ != OverlayState::Open) return;
    const QPointF at = e->position();
    if (drag_) {
      if (auto* w = find(drag_->window)) {
        w->pos = at - drag_->grab;
        keep_visible(*w);
        update();
      }
      return;
    }
    OverlayWindow* target = capture_ ? find(*capture_) : window_at(at);
    hover(target);
    if (target != nullptr) send_pointer(*target, "move", at, std::nullopt);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (state_ != OverlayState::Open) return;
    if (drag_ && e->button() == Qt::LeftButton) {
      drag_.reset();
      return;
    }
    if (!capture_) return;
    if (auto* w = find(*capture_)) send_pointer(*w, "up", e->position(), button_name(e->button()));
    if (e->buttons() == Qt::NoButton) capture_.reset();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (state_ != OverlayState::Open) return;
    OverlayWindow* w = capture_ ? find(*capture_) : window_at(e->position());
    if (w != nullptr) send_pointer(*w, "wheel", e->position(), std::nullopt, e->angleDelta().y());
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Leave && state_ == OverlayState::Open) hover(nullptr);
    return QRasterWindow::event(e);
  }

 private:
  struct Drag {
    std::uint32_t window;
    QPointF grab;  // where in the window it was taken
  };

  // ---- the scene ----

  // `pictures`: the overlay's pictures to draw instead of the link's current ones.
  void draw(QPainter& p, const std::map<std::uint32_t, Picture>* pictures = nullptr) {
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0, QColor(0x0a, 0x0e, 0x27));
    sky.setColorAt(1, QColor(0x24, 0x12, 0x3f));
    p.fillRect(all, sky);
    p.setRenderHint(QPainter::Antialiasing);
    // Stars at fixed places, drifting slowly to the left.
    const double t = std::chrono::duration<double>(Clock::now() - started_).count();
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
      const double depth = 0.3 + (next() % 70) / 100.0;
      double x = std::fmod(double(next() % 4096) - t * 12 * depth, all.width());
      if (x < 0) x += all.width();
      const double y = double(next() % 4096) / 4096 * all.height();
      p.setBrush(QColor(255, 255, 255, int(90 + 160 * depth)));
      p.drawEllipse(QPointF(x, y), 0.8 + depth, 0.8 + depth);
    }
    // A dying sun and the ship, bobbing.
    p.setBrush(QColor(0xff, 0x8a, 0x3d, 200));
    p.drawEllipse(QPointF(all.width() * 0.78, all.height() * 0.62), 90, 90);
    const QPointF ship(all.width() * 0.45, all.height() * 0.55 + 10 * std::sin(t * 1.5));
    QPainterPath hull;
    hull.moveTo(ship + QPointF(46, 0));
    hull.lineTo(ship + QPointF(-26, -20));
    hull.lineTo(ship + QPointF(-14, 0));
    hull.lineTo(ship + QPointF(-26, 20));
    hull.closeSubpath();
    p.setBrush(QColor(0xc8, 0xd6, 0xf0));
    p.drawPath(hull);
    p.setBrush(QColor(0x5a, 0xc8, 0xff, 160 + int(60 * std::sin(t * 9))));
    p.drawEllipse(ship + QPointF(-22, 0), 7, 5);

    // What the SDK did.
    QFont title = p.font();
    title.setPointSizeF(22);
    title.setBold(true);
    QFont body = p.font();
    body.setPointSizeF(12);
    p.setPen(QColor(0xf2, 0xf4, 0xff));
    p.setFont(title);
    p.drawText(QPointF(32, 56), kTitle);
    p.setFont(body);
    const QFontMetrics fm(body);
    const double width = all.width() - 64;
    double y = 92;
    auto line = [&](const std::string& text) {
      p.drawText(QPointF(32, y),
                 fm.elidedText(QString::fromStdString(text), Qt::ElideRight, int(width)));
      y += fm.height() + 6;
    };
    if (const auto& user = play_.player())
      line(kPlayerPrefix + user->display_name + " (" + user->username + ")");
    else
      line(kConnectingText);
    if (!play_.plain()) {
      std::string unlocked;
      for (const auto& name : play_.unlocked()) unlocked += (unlocked.empty() ? "" : ", ") + name;
      line(kAchievementsPrefix + (unlocked.empty() ? std::string(kNoAchievementsText) : unlocked));
      const std::string world = play_.hosted_world();
      if (const auto& joined = play_.joined_world())
        line(kJoinedPrefix +
             (joined->host.empty() ? std::string(kJoinedNoHostText) : joined->host) + " (" +
             joined->address + ")");
      else
        line(world.empty() ? std::string(kNoWorldText) : kWorldPrefix + world);
      std::ostringstream systems;
      systems << kSystemsPrefix << play_.systems_visited();
      line(systems.str());
    }
    if (!status_.empty()) line(status_);
    p.drawText(QPointF(32, all.height() - 28),
               state_ == OverlayState::Open ? kCloseKeyText : kOpenKeyText);

    if (state_ != OverlayState::Open || !link_) return;
    // The overlay: the scene dimmed, the host's windows over it, bottom one first.
    p.fillRect(all, QColor(0, 0, 0, 110));
    auto draw_picture = [&](const OverlayWindow& w, const Picture& picture) {
      // The picture's own bytes, read while the link's lock (or the copy) holds them.
      QImage image(picture.pixels.data(), int(picture.width), int(picture.height),
                   int(picture.width) * 4, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(scale_);
      p.drawImage(w.pos, image);
    };
    for (const auto& w : windows_) {
      if (w.minimized) continue;
      if (pictures == nullptr) {
        link_->with_picture(w.id, [&](const Picture& picture) { draw_picture(w, picture); });
      } else if (auto it = pictures->find(w.id); it != pictures->end()) {
        draw_picture(w, it->second);
      }
    }
  }

  // ---- the overlay ----

  void toggle_overlay() {
    switch (state_) {
      case OverlayState::Closed:
        ask_for_overlay();
        break;
      case OverlayState::Asking:
      case OverlayState::Connecting:
        // The key again while it opens: it does not open.
        end_link();
        set_state(OverlayState::Closed);
        status_.clear();
        break;
      case OverlayState::Open:
        hide_overlay();
        break;
      case OverlayState::Hidden:
        show_overlay();
        break;
    }
    update();
  }

  void ask_for_overlay() {
    const std::uint64_t id = halvo_sdk::next_request_id(play_.client());
    if (!halvo_sdk::send(play_.client(), halvo_sdk::client::OpenOverlayUi{id})) {
      status_ = std::string(kOverlayFailedPrefix) + kNotConnectedText;
      return;
    }
    std::cout << "overlay requested" << std::endl;
    asked_ = id;
    asked_at_ = Clock::now();
    status_ = kOpeningText;
    set_state(OverlayState::Asking);
  }

  void on_launcher_message(const halvo_sdk::ServerMessage& m) {
    if (state_ != OverlayState::Asking || !asked_) return;
    if (auto* ui = std::get_if<halvo_sdk::server::OverlayUi>(&m); ui && ui->request_id == *asked_) {
      asked_.reset();
      scale_ = std::clamp(devicePixelRatio(), ov::kMinScale, ov::kMaxScale);
      link_ = std::make_unique<OverlayLink>(ui->endpoint, ui->token, scale_, [this] {
        // One post at a time: what the link brought meanwhile is taken by the pending one.
        if (post_pending_.exchange(true)) return;
        // Qt's event queue orders the post with a lock ThreadSanitizer does not see: the hand-off
        // is told to it here, and the queue's own slot object is left unrecorded.
        namespace tsan = halvolauncher::base::tsan;
        tsan::release(&post_pending_);
        tsan::IgnoreAccesses queue_owned;
        QMetaObject::invokeMethod(
            this,
            [this] {
              tsan::acquire(&post_pending_);
              post_pending_ = false;
              on_link_news();
            },
            Qt::QueuedConnection);
      });
      set_state(OverlayState::Connecting);
    } else if (auto* error = std::get_if<halvo_sdk::server::Error>(&m);
               error && error->request_id == asked_) {
      asked_.reset();
      std::cout << "overlay refused: " << error->message << std::endl;
      status_ = kOverlayFailedPrefix + cut(error->message, kMaxErrorCharacters);
      set_state(OverlayState::Closed);
      update();
    }
  }

  void on_link_news() {
    if (!link_) return;
    OverlayLink::News news = link_->take();
    if (news.connected && state_ == OverlayState::Connecting) {
      std::cout << "overlay link connected" << std::endl;
      status_.clear();
      show_overlay();
    }
    for (const auto& m : news.messages)
      std::visit([this](const auto& v) { on_host_message(v); }, m);
    for (std::uint32_t id : news.first_frames)
      if (auto* w = find(id); w != nullptr && !w->drawn) {
        w->drawn = true;
        std::cout << "overlay window " << id << " drawn" << std::endl;
        remember(drawn_windows_, id);
      }
    // Each window's size follows its composed picture (a resize by the host).
    link_->with_pictures([this](std::uint32_t id, const Picture& picture) {
      if (auto* w = find(id)) w->size = QSizeF(picture.width / scale_, picture.height / scale_);
    });
    if (news.ended) {
      link_ended_ = true;
      if (news.error.empty())
        std::cout << "overlay link ended" << std::endl;
      else
        std::cout << "overlay link broken: " << news.error << std::endl;
      if (state_ == OverlayState::Connecting)
        status_ = std::string(kOverlayFailedPrefix) + kNoAnswerText;
      close_overlay();
    } else if (state_ == OverlayState::Open || state_ == OverlayState::Hidden) {
      const bool any = std::any_of(windows_.begin(), windows_.end(),
                                   [](const OverlayWindow& w) { return !w.minimized; });
      // Every window closed: nothing is left to show, and the link ends.
      if (windows_.empty() && had_window_) close_overlay();
      // Every window minimised: the overlay gets out of the way until the key again.
      else if (!any && !windows_.empty() && state_ == OverlayState::Open)
        hide_overlay();
    }
    update();
  }

  void on_host_message(const ov::WindowOpened& m) {
    if (find(m.window) != nullptr || windows_.size() >= kMaxOverlayWindows) return;
    const double k = double(windows_.size());
    OverlayWindow w;
    w.id = m.window;
    w.size = QSizeF(m.width, m.height);
    w.drag_height = m.drag_height;
    w.drag_right_inset = m.drag_right_inset;
    // The first at the top left, the next to its right, the others cascading from there.
    w.pos = QPointF(kFirstWindowMargin + (k >= 1 ? 360 + kCascade * (k - 1) : 0),
                    kFirstWindowMargin + (k >= 1 ? kCascade * (k - 1) : 0));
    keep_visible(w);
    windows_.push_back(w);
    had_window_ = true;
    focus_ = m.window;
    std::cout << "overlay window " << m.window << " opened at " << w.pos.x() << "," << w.pos.y()
              << std::endl;
  }
  void on_host_message(const ov::WindowTitle&) {}
  void on_host_message(const ov::WindowClosed& m) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const OverlayWindow& w) { return w.id == m.window; });
    if (it == windows_.end()) return;
    windows_.erase(it);
    std::cout << "overlay window " << m.window << " closed" << std::endl;
    remember(closed_windows_, m.window);
    for (auto* id : {&focus_, &capture_, &hover_})
      if (*id == m.window) id->reset();
    if (drag_ && drag_->window == m.window) drag_.reset();
  }
  void on_host_message(const ov::WindowMinimized& m) {
    if (auto* w = find(m.window)) w->minimized = true;
    if (capture_ == m.window) capture_.reset();
    if (drag_ && drag_->window == m.window) drag_.reset();
  }
  void on_host_message(const ov::WindowRaise& m) {
    if (auto* w = find(m.window)) {
      w->minimized = false;
      raise(m.window);
      focus_ = m.window;
    }
  }
  // The host handed over to the launcher's window: the overlay gets out of the way.
  void on_host_message(const ov::OpenLauncher&) {
    if (state_ == OverlayState::Open) hide_overlay();
  }

  void show_overlay() {
    // Minimised windows come back with the overlay.
    for (auto& w : windows_) w.minimized = false;
    set_state(OverlayState::Open);
    halvo_sdk::send(play_.client(), halvo_sdk::client::OverlayState{true});
  }
  // The overlay out of view, its link kept: what the pointer held is let go first.
  void hide_overlay() {
    release_pointer();
    set_state(OverlayState::Hidden);
    halvo_sdk::send(play_.client(), halvo_sdk::client::OverlayState{false});
  }
  void close_overlay() {
    const bool shown = state_ == OverlayState::Open;
    release_pointer();
    if (link_ && !link_ended_) std::cout << "overlay link closed" << std::endl;
    end_link();
    set_state(OverlayState::Closed);
    if (shown) halvo_sdk::send(play_.client(), halvo_sdk::client::OverlayState{false});
  }
  void end_link() {
    link_.reset();
    link_ended_ = false;
    windows_.clear();
    had_window_ = false;
    focus_.reset();
    capture_.reset();
    hover_.reset();
    drag_.reset();
    asked_.reset();
  }
  void release_pointer() {
    if (link_) {
      if (capture_)
        if (auto* w = find(*capture_)) send_pointer(*w, "up", w->pos, "left");
      if (hover_) link_->send(ov::Pointer{*hover_, "leave", 0, 0, std::nullopt, 0});
    }
    capture_.reset();
    hover_.reset();
    drag_.reset();
  }
  static void remember(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    ids.push_back(id);
    if (ids.size() > 64) ids.erase(ids.begin());
  }
  void set_state(OverlayState s) {
    if (s == state_) return;
    state_ = s;
    std::cout << "overlay " << state_name(s) << std::endl;
  }

  OverlayWindow* find(std::uint32_t id) {
    for (auto& w : windows_)
      if (w.id == id) return &w;
    return nullptr;
  }
  // The topmost shown window under the point.
  OverlayWindow* window_at(QPointF at) {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      if (!it->minimized && QRectF(it->pos, it->size).contains(at)) return &*it;
    return nullptr;
  }
  void raise(std::uint32_t id) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const OverlayWindow& w) { return w.id == id; });
    if (it != windows_.end()) std::rotate(it, it + 1, windows_.end());
  }
  void keep_visible(OverlayWindow& w) const {
    const double right = std::max(0.0, width() - kKeepVisible);
    const double bottom = std::max(0.0, height() - kKeepVisible);
    w.pos.setX(std::clamp(w.pos.x(), std::min(0.0, kKeepVisible - w.size.width()), right));
    w.pos.setY(std::clamp(w.pos.y(), 0.0, bottom));
  }
  void hover(OverlayWindow* target) {
    const std::optional<std::uint32_t> id =
        target ? std::optional(target->id) : std::optional<std::uint32_t>();
    if (hover_ == id) return;
    if (hover_ && find(*hover_)) link_->send(ov::Pointer{*hover_, "leave", 0, 0, std::nullopt, 0});
    hover_ = id;
  }
  // A pointer message at `at` (the game window's logical pixels) in the window's physical ones.
  void send_pointer(const OverlayWindow& w, const char* kind, QPointF at,
                    std::optional<std::string> button, double delta = 0) {
    if (!button && (std::string_view(kind) == "down" || std::string_view(kind) == "up")) return;
    const QPointF local = (at - w.pos) * scale_;
    link_->send(ov::Pointer{w.id, kind, local.x(), local.y(), std::move(button), delta});
  }

  // ---- the round ----

  void on_tick() {
    if (!play_.step(std::chrono::milliseconds(0))) {
      QCoreApplication::exit(3);
      return;
    }
    if (state_ == OverlayState::Asking && Clock::now() - asked_at_ > kAnswerTime) {
      std::cout << "overlay refused: no answer" << std::endl;
      status_ = std::string(kOverlayFailedPrefix) + kNoAnswerText;
      end_link();
      set_state(OverlayState::Closed);
    }
    if (isExposed() && play_.player()) run_script();
    // The scene moves: drawn again every other round.
    if (++rounds_ % 2 == 0) update();
  }

  // ---- the test script ----

  void post_key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
  }
  void post_mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QCoreApplication::postEvent(
        this, new QMouseEvent(type, at, mapToGlobal(at), button, held, Qt::NoModifier));
  }
  // The window's picture and the overlay's pictures it shows, from one copy of them: frames
  // that arrive meanwhile change neither.
  bool save(const std::string& name) {
    std::map<std::uint32_t, Picture> pictures;
    if (link_)
      link_->with_pictures(
          [&](std::uint32_t id, const Picture& picture) { pictures.emplace(id, picture); });
    QImage picture(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio());
    {
      QPainter p(&picture);
      draw(p, &pictures);
    }
    std::error_code ec;
    fs::create_directories(script_out_, ec);
    bool saved = save_png(picture, script_out_ / (name + ".png"));
    for (const auto& [id, pic] : pictures) {
      const QImage image(pic.pixels.data(), int(pic.width), int(pic.height), int(pic.width) * 4,
                         QImage::Format_ARGB32_Premultiplied);
      saved =
          save_png(image, script_out_ / (name + "-window-" + std::to_string(id) + ".png")) && saved;
    }
    return saved;
  }

  // Runs the current step when it can; false while it waits.
  std::optional<bool> script_step(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "overlay_key") {
      post_key(Qt::Key_Backtab, Qt::ShiftModifier, QString());
      return true;
    }
    if (cmd == "click" || cmd == "move" || cmd == "wheel") {
      double x = 0, y = 0;
      if (!(in >> x >> y)) return false;
      const QPointF at(x, y);
      if (cmd == "move") {
        post_mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
      } else if (cmd == "click") {
        post_mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        post_mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        post_mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
      } else {
        int delta = 0;
        if (!(in >> delta)) return false;
        QCoreApplication::postEvent(
            this, new QWheelEvent(at, mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false));
      }
      return true;
    }
    if (cmd == "type") {
      std::string text;
      std::getline(in >> std::ws, text);
      // A printable ASCII character's Qt key code is its upper-case code.
      for (const QChar c : QString::fromStdString(text))
        post_key(c.unicode() >= 0x20 && c.unicode() < 0x7f ? Qt::Key(c.toUpper().unicode())
                                                           : Qt::Key_unknown,
                 Qt::NoModifier, QString(c));
      return true;
    }
    if (cmd == "wait_overlay") {
      std::string want;
      in >> want;
      if (want == "closed")
        return state_ == OverlayState::Closed && !link_ ? std::optional(true) : still_waiting();
      return want == state_name(state_) ? std::optional(true) : still_waiting();
    }
    std::uint32_t id = 0;
    if (cmd == "wait_frame") {
      if (!(in >> id)) return false;
      const bool drawn =
          std::find(drawn_windows_.begin(), drawn_windows_.end(), id) != drawn_windows_.end();
      return drawn ? std::optional(true) : still_waiting();
    }
    if (cmd == "mark") {
      if (!(in >> id) || !link_) return false;
      marks_.erase(id);
      link_->with_picture(id, [&](const Picture& picture) { marks_.emplace(id, picture); });
      return marks_.contains(id);
    }
    if (cmd == "wait_change") {
      double x = 0, y = 0, w = 0, h = 0;
      if (!(in >> id >> x >> y >> w >> h) || !marks_.contains(id)) return false;
      bool changed = false;
      if (link_)
        link_->with_picture(id, [&](const Picture& now) {
          const Picture& then = marks_[id];
          if (now.width != then.width || now.height != then.height) return void(changed = true);
          const auto px = [this](double logical) { return std::uint32_t(logical * scale_ + 0.5); };
          for (std::uint32_t yy = px(y); yy < px(y + h) && yy < now.height && !changed; ++yy)
            for (std::uint32_t xx = px(x); xx < px(x + w) && xx < now.width && !changed; ++xx)
              changed = std::memcmp(now.at(xx, yy), then.at(xx, yy), 4) != 0;
        });
      return changed ? std::optional(true) : still_waiting();
    }
    if (cmd == "wait_window_closed") {
      if (!(in >> id)) return false;
      const bool closed =
          std::find(closed_windows_.begin(), closed_windows_.end(), id) != closed_windows_.end();
      return closed ? std::optional(true) : still_waiting();
    }
    if (cmd == "wait_file") {
      std::string name;
      if (!(in >> name)) return false;
      std::error_code ec;
      return fs::exists(script_out_ / name, ec) ? std::optional(true) : still_waiting();
    }
    if (cmd == "quit") {
      // The last step: no round follows it.
      std::cout << "script done" << std::endl;
      script_done_ = true;
      QCoreApplication::exit(0);
      return true;
    }
    if (cmd == "save") {
      std::string name;
      return (in >> name) && save(name);
    }
    return false;
  }
  // A step that waits: none until its time is over, then a failure.
  std::optional<bool> still_waiting() {
    if (Clock::now() - step_started_ > kScriptStepTime) return false;
    return std::nullopt;
  }

  void run_script() {
    while (next_step_ < script_.size() && !script_failed_) {
      const std::string& line = script_[next_step_];
      if (line.empty() || line.front() == '#') {
        ++next_step_;
        continue;
      }
      if (!step_announced_) {
        std::cout << "script step " << next_step_ + 1 << " " << line << std::endl;
        step_announced_ = true;
        step_started_ = Clock::now();
      }
      const auto done = script_step(line);
      if (!done) return;  // waits
      if (!*done) {
        std::cout << "script failed: step " << next_step_ + 1 << " " << line << std::endl;
        script_failed_ = true;
        QCoreApplication::exit(kScriptFailed);
        return;
      }
      ++next_step_;
      step_announced_ = false;
      // One acting step a round: the events it posted are handled before the next one looks.
      return;
    }
    if (!script_.empty() && !script_failed_ && !script_done_) {
      script_done_ = true;
      std::cout << "script done" << std::endl;
    }
  }

  Play& play_;
  QTimer tick_;
  Clock::time_point started_ = Clock::now();
  unsigned rounds_ = 0;
  std::string status_;

  OverlayState state_ = OverlayState::Closed;
  std::optional<std::uint64_t> asked_;
  Clock::time_point asked_at_;
  double scale_ = 1;
  std::unique_ptr<OverlayLink> link_;
  bool link_ended_ = false;  // the link said it is over
  std::atomic<bool> post_pending_{false};
  std::vector<OverlayWindow> windows_;  // bottom to top
  bool had_window_ = false;
  // The latest windows drawn and closed, for the script.
  std::vector<std::uint32_t> drawn_windows_;
  std::vector<std::uint32_t> closed_windows_;
  std::optional<std::uint32_t> focus_;
  std::optional<std::uint32_t> capture_;
  std::optional<std::uint32_t> hover_;
  std::optional<Drag> drag_;

  std::vector<std::string> script_;
  std::map<std::uint32_t, Picture> marks_;
  fs::path script_out_;
  std::size_t next_step_ = 0;
  bool step_announced_ = false;
  bool script_failed_ = false;
  bool script_done_ = false;
  Clock::time_point step_started_;
};

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return true;
  return false;
}

int run_console(Play& play, long seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline)
    if (!play.step(std::chrono::milliseconds(100))) return 3;
  play.finish();
  return 0;
}

int run_window(Play& play, long seconds, int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int code = 0;
  {
    GameWindow window(play);
    if (const char* script = std::getenv("HALVO_DEMO_SCRIPT"); script != nullptr && *script) {
      std::ifstream in(script);
      std::vector<std::string> steps;
      for (std::string line; std::getline(in, line);) steps.push_back(line);
      const char* out = std::getenv("HALVO_DEMO_OUT");
      window.play_script(std::move(steps),
                         out != nullptr && *out ? fs::path(out) : fs::path(script).parent_path());
    }
    window.show();
    // The run time, at most a day (the timer counts milliseconds in an int).
    QTimer::singleShot(std::chrono::seconds(std::clamp(seconds, 0L, 86'400L)), &app,
                       [] { QCoreApplication::exit(0); });
    code = app.exec();
  }
  if (code == 3 || code == kScriptFailed) return code;
  play.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 30;
  std::string presence = "No menu principal";
  bool plain = false;
  std::optional<JoinedWorld> joined;
  auto env_text = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
  };
  if (const std::string server = env_text("HALVO_SERVER"); !server.empty())
    joined = JoinedWorld{env_text("HALVO_JOIN_HOST"), server};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if (i + 1 < argc) {
      if (arg == "--seconds")
        seconds = std::strtol(argv[i + 1], nullptr, 10);
      else if (arg == "--presence")
        presence = argv[i + 1];
      else if (arg == "+connect")
        joined = JoinedWorld{env_text("HALVO_JOIN_HOST"), argv[i + 1]};
      ++i;
    }
  }
  // Outside texts, cut to what is shown of them.
  if (joined) {
    joined->host = cut(joined->host, kMaxNameCharacters);
    joined->address = cut(joined->address, 64);
  }
  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    std::cout << "no launcher: HALVO_SDK_ENDPOINT or HALVO_LAUNCHER_IPC_TOKEN missing" << std::endl;
    return 2;
  }
  Play play(std::move(*client), presence, plain, std::move(joined));
  return has_display() ? run_window(play, seconds, argc, argv) : run_console(play, seconds);
}
