#include "overlay_host/overlay_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "core/logging/logging.h"
#include "halvo_sdk/client.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/actions.h"
#include "overlay_host/frames.h"
#include "overlay_host/rows.h"
#include "overlay_host/windows.h"
#include "platform/local_socket.h"
#include "platform/qt/quit_signals.h"
#include "platform/socket_stream.h"
#include "platform/thread_name.h"
#include "ui/friend_rows.h"
#include "ui/post.h"
#include "ui/row_model.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace ov = halvo_sdk::overlay;
namespace sm = halvo_sdk::server;

constexpr std::string_view kInGame = "in_game";
constexpr std::string_view kDefaultFriendName = "Amigo";
constexpr std::size_t kReadChunk = 64 * 1024;

halvo_sdk::LinkReader link_reader(const std::shared_ptr<platform::Stream>& stream) {
  return halvo_sdk::LinkReader([stream](std::span<char> buffer) -> std::optional<std::size_t> {
    auto bytes = stream->read_some(std::min(buffer.size(), kReadChunk));
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return bytes->size();
  });
}

// ---- before the UI exists: the game's hello --------------------------------------------------

enum class Outcome { none, hello, refused, rejected, terminated, timeout };

struct Startup {
  std::mutex mutex;
  std::condition_variable changed;
  Outcome outcome = Outcome::none;
  // Set when run() ends: the helper threads return.
  std::atomic<bool> stopping{false};
  // The game's connection from its accept on; the host's link once its hello is accepted.
  std::shared_ptr<platform::Stream> stream;
  double scale = 1.0;
  // The launcher's events until the UI thread takes them over.
  std::vector<halvo_sdk::SdkEvent> early_events;
  std::function<void(halvo_sdk::SdkEvent)> deliver;
  std::function<void()> on_rejected;

  bool decide(Outcome o) {
    {
      std::lock_guard lock(mutex);
      if (outcome != Outcome::none) return false;
      outcome = o;
    }
    changed.notify_all();
    return true;
  }
};

// Why a first message is no acceptable hello; empty when it is one (its scale then set).
std::string hello_fault(const base::Result<std::optional<halvo_sdk::LinkMessage>>& first,
                        const std::string& token, double& scale) {
  if (!first) return first.error().chain();
  if (!*first) return "the link closed before its hello";
  const auto* json = std::get_if<halvo_sdk::LinkJson>(&**first);
  if (json == nullptr) return "the first message is not a hello";
  auto message = halvo_sdk::read_game_message(json->text);
  if (!message) return message.error().chain();
  const auto* hello = std::get_if<ov::Hello>(&*message);
  if (hello == nullptr) return "the first message is not a hello";
  if (!halvo_sdk::same_secret(hello->token, token)) return "wrong token";
  scale = hello->scale;
  return {};
}

void accept_game(const std::shared_ptr<Startup>& startup,
                 const std::shared_ptr<platform::local_socket::Listener>& listener,
                 const std::string& token, std::chrono::steady_clock::time_point deadline) {
  platform::set_current_thread_name("overlay-accept");
  while (true) {
    auto accepted = listener->accept();
    if (!accepted) {
      if (listener->is_shut_down()) return;
      kLogger.warn("Overlay link connection dropped", {{"error", accepted.error().chain()}});
      continue;
    }
    auto stream = std::make_shared<platform::Stream>(std::move(*accepted));
    {
      std::lock_guard lock(startup->mutex);
      startup->stream = stream;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    (void)stream->set_receive_timeout(left);
    auto reader = link_reader(stream);
    double scale = 1.0;
    const std::string fault = hello_fault(read_message(reader), token, scale);
    if (!fault.empty()) {
      // A game that stayed silent to the end is the time limit's case, not a refusal.
      if (std::chrono::steady_clock::now() >= deadline) return;
      kLogger.error(std::string(kHelloRefusedLog) + fault);
      stream->shutdown();
      startup->decide(Outcome::refused);
      return;
    }
    (void)stream->set_receive_timeout(std::chrono::milliseconds(0));
    {
      std::lock_guard lock(startup->mutex);
      startup->scale = scale;
    }
    startup->decide(Outcome::hello);
    return;
  }
}

// Hands every SDK event on: kept until the UI thread exists, then posted to it.
void pump_sdk_events(const std::shared_ptr<Startup>& startup, halvo_sdk::SdkClient client) {
  platform::set_current_thread_name("overlay-sdk");
  while (!startup->stopping) {
    auto event = halvo_sdk::wait_event(client, std::chrono::milliseconds(200));
    if (!event) continue;
    if (const auto* rejected = std::get_if<halvo_sdk::SdkEvent::Rejected>(&event->value)) {
      kLogger.info(kSdkRejectedLog, {{"reason", rejected->reason}});
      std::function<void()> on_rejected;
      {
        std::lock_guard lock(startup->mutex);
        on_rejected = startup->on_rejected;
      }
      if (on_rejected)
        on_rejected();
      else
        startup->decide(Outcome::rejected);
      return;
    }
    std::lock_guard lock(startup->mutex);
    if (startup->deliver)
      startup->deliver(std::move(*event));
    else
      startup->early_events.push_back(std::move(*event));
  }
}

// ---- the host on the UI thread ---------------------------------------------------------------

using Facade = std::variant<ui::FriendsWindow, ui::ChatWindow, ui::ProfileWindow>;

struct OpenWindow {
  WindowKind kind = WindowKind::friends;
  std::string key;
  // What the scene graph renders into: the software renderer paints only what changed, and the
  // picture is read from here without rendering the window a second time. Declared before the
  // window so that it outlives it.
  std::unique_ptr<QImage> canvas;
  Facade facade;
  std::uint32_t width = 0;  // logical
  std::uint32_t height = 0;
  std::optional<Pixels> last;  // the last picture queued for the game
  bool capture_posted = false;
  Qt::MouseButtons buttons;
  // The last press, to tell a double click.
  QElapsedTimer last_press;
  QPointF last_press_at;
  Qt::MouseButton last_press_button = Qt::NoButton;
  bool last_press_was_double = false;
  bool title_announced_real = false;  // profile: the game got the title with the real name

  OpenWindow(WindowKind k, std::string key_, Facade f, const WindowGeometry& geometry)
      : kind(k),
        key(std::move(key_)),
        facade(std::move(f)),
        width(geometry.width),
        height(geometry.height) {}

  QQuickWindow* window() const {
    return std::visit([](const auto& f) { return f.window(); }, facade);
  }
};

Qt::KeyboardModifiers modifiers_of(std::int32_t bits) {
  Qt::KeyboardModifiers m;
  if (bits & ov::kShiftModifier) m |= Qt::ShiftModifier;
  if (bits & ov::kControlModifier) m |= Qt::ControlModifier;
  if (bits & ov::kAltModifier) m |= Qt::AltModifier;
  return m;
}

Qt::MouseButton button_of(const std::optional<std::string>& name) {
  if (!name) return Qt::NoButton;
  if (*name == "left") return Qt::LeftButton;
  if (*name == "right") return Qt::RightButton;
  if (*name == "middle") return Qt::MiddleButton;
  return Qt::NoButton;
}

// The window's picture at exactly width x height physical pixels, B G R A premultiplied.
Pixels to_pixels(const QImage& grabbed, std::uint32_t width, std::uint32_t height) {
  QImage image = grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height)) {
    QImage exact(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    exact.fill(Qt::transparent);
    image.setDevicePixelRatio(1);
    QPainter painter(&exact);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    painter.end();
    image = std::move(exact);
  }
  auto bytes = std::make_shared<std::string>();
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  bytes->resize(stride * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(bytes->data() + y * stride, image.constScanLine(static_cast<int>(y)), stride);
  return Pixels{width, height, std::move(bytes)};
}

std::string display_of(const halvo_sdk::SdkFriend& f) {
  return !f.display_name.empty() ? f.display_name : f.username;
}

class Host : public std::enable_shared_from_this<Host> {
 public:
  Host(halvo_sdk::SdkClient client, std::shared_ptr<platform::Stream> stream, double scale)
      : client_(std::move(client)), stream_(std::move(stream)), scale_(scale) {
    input_clock_.start();
  }

  void start() {
    std::weak_ptr<Host> weak = weak_from_this();
    pump_ = std::make_unique<FramePump>(
        [stream = stream_](std::string_view bytes) { return bool(stream->write_all(bytes)); },
        [weak] {
          ui::post([weak] {
            if (auto h = weak.lock()) h->end_link(0, std::string(kLinkClosedLog));
          });
        });
    open_friends_window();
    start_reader();
    if (auto user = client_.player()) on_connected(*user);
  }

  void stop() {
    stream_->shutdown();
    if (reader_.joinable()) reader_.join();
    if (pump_) pump_->stop();
  }

  void on_sdk_event(const halvo_sdk::SdkEvent& event) {
    if (const auto* c = std::get_if<halvo_sdk::SdkEvent::Connected>(&event.value)) {
      on_connected(c->user);
    } else if (const auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event.value)) {
      std::visit([this](const auto& msg) { on_launcher_message(msg); }, m->message);
    } else if (std::holds_alternative<halvo_sdk::SdkEvent::Disconnected>(event.value)) {
      kLogger.warn("Overlay UI host lost its launcher connection; reconnecting");
    }
  }

  void end_link(int code, const std::string& why) {
    if (ended_) return;
    ended_ = true;
    if (code == 0)
      kLogger.info(why);
    else
      kLogger.error(why);
    QCoreApplication::exit(code);
  }

 private:
  // ---- the game's side ----

  void start_reader() {
    std::weak_ptr<Host> weak = weak_from_this();
    auto stream = stream_;
    reader_ = std::thread([weak, stream] {
      platform::set_current_thread_name("overlay-link");
      auto reader = link_reader(stream);
      while (true) {
        auto message = read_message(reader);
        std::optional<std::string> fault;
        std::optional<halvo_sdk::GameMessage> parsed;
        if (!message) {
          fault = message.error().chain();
        } else if (!*message) {
          ui::post([weak] {
            if (auto h = weak.lock()) h->end_link(0, std::string(kLinkClosedLog));
          });
          return;
        } else if (const auto* json = std::get_if<halvo_sdk::LinkJson>(&**message)) {
          auto m = halvo_sdk::read_game_message(json->text);
          if (m)
            parsed = std::move(*m);
          else
            fault = m.error().chain();
        } else {
          fault = "a frame from the game";
        }
        if (fault) {
          stream->shutdown();
          ui::post([weak, text = std::string(kLinkErrorLog) + *fault] {
            if (auto h = weak.lock()) h->end_link(1, text);
          });
          return;
        }
        ui::post([weak, m = std::move(*parsed)]() mutable {
          if (auto h = weak.lock()) h->on_game_message(std::move(m));
        });
      }
    });
  }

  void on_game_message(halvo_sdk::GameMessage message) {
    std::visit([this](auto& m) { handle_game(m); }, message);
  }

  void handle_game(const ov::Hello&) { kLogger.warn("Overlay link: a second hello is ignored"); }

  void handle_game(const ov::CloseWindow& m) { push(action::CloseWindow{m.window}); }

  void handle_game(const ov::Resize& m) {
    auto it = open_.find(m.window);
    if (it == open_.end()) return;
    const WindowGeometry geometry = geometry_of(it->second.kind);
    it->second.width = std::max(m.width, geometry.min_width);
    it->second.height = std::max(m.height, geometry.min_height);
    it->second.last.reset();  // the next frame is whole
    if (auto* w = it->second.window()) {
      w->resize(static_cast<int>(it->second.width), static_cast<int>(it->second.height));
      attach_canvas(it->second);
    }
  }

  void handle_game(const ov::Pointer& m) {
    auto it = open_.find(m.window);
    if (it == open_.end()) return;
    OpenWindow& o = it->second;
    QQuickWindow* w = o.window();
    if (w == nullptr) return;
    const QPointF at(m.x / scale_, m.y / scale_);
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    if (m.kind == "leave") {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(w, &leave);
      return;
    }
    if (m.kind == "wheel") {
      QWheelEvent wheel(at, at, QPoint(), QPoint(0, static_cast<int>(std::lround(m.delta_y))),
                        o.buttons, mods, Qt::NoScrollPhase, false);
      wheel.setTimestamp(input_clock_.elapsed());
      QCoreApplication::sendEvent(w, &wheel);
      return;
    }
    if (m.kind == "move") {
      QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, o.buttons, mods);
      move.setTimestamp(input_clock_.elapsed());
      QCoreApplication::sendEvent(w, &move);
      return;
    }
    const Qt::MouseButton button = button_of(m.button);
    if (button == Qt::NoButton) return;
    if (m.kind == "down") {
      if (!w->isActive()) w->requestActivate();
      o.buttons |= button;
      QMouseEvent press(QEvent::MouseButtonPress, at, at, button, o.buttons, mods);
      press.setTimestamp(input_clock_.elapsed());
      QCoreApplication::sendEvent(w, &press);
      const auto* hints = QGuiApplication::styleHints();
      const bool double_click =
          !o.last_press_was_double && o.last_press_button == button && o.last_press.isValid() &&
          o.last_press.elapsed() <= hints->mouseDoubleClickInterval() &&
          (at - o.last_press_at).manhattanLength() <= hints->mouseDoubleClickDistance();
      if (double_click) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, button, o.buttons, mods);
        dbl.setTimestamp(input_clock_.elapsed());
        QCoreApplication::sendEvent(w, &dbl);
      }
      o.last_press_was_double = double_click;
      o.last_press_button = button;
      o.last_press_at = at;
      o.last_press.start();
    } else {
      o.buttons &= ~button;
      QMouseEvent release(QEvent::MouseButtonRelease, at, at, button, o.buttons, mods);
      release.setTimestamp(input_clock_.elapsed());
      QCoreApplication::sendEvent(w, &release);
    }
  }

  void handle_game(const ov::Key& m) {
    auto it = open_.find(m.window);
    if (it == open_.end()) return;
    QQuickWindow* w = it->second.window();
    if (w == nullptr) return;
    if (!w->isActive()) w->requestActivate();
    QKeyEvent key(m.kind == "down" ? QEvent::KeyPress : QEvent::KeyRelease, m.key,
                  modifiers_of(m.modifiers), QString::fromStdString(m.text));
    if (QQuickItem* item = focus_item(*w))
      QCoreApplication::sendEvent(item, &key);
    else
      QCoreApplication::sendEvent(w, &key);
  }

  // The item that has the window's focus. Activation is asynchronous, so right after a click
  // the window may not be active yet; the focus chain already names the item the click focused.
  static QQuickItem* focus_item(QQuickWindow& w) {
    if (QQuickItem* active = w.activeFocusItem()) return active;
    QQuickItem* item = w.contentItem();
    while (item != nullptr) {
      QQuickItem* next = item->scopedFocusItem();
      if (next == nullptr || next == item) break;
      item = next;
    }
    return item == w.contentItem() ? nullptr : item;
  }

  void tell_game(const halvo_sdk::HostMessage& message) {
    auto bytes = halvo_sdk::encode_host_message(message);
    if (!bytes) {
      kLogger.warn("Cannot write an overlay message", {{"error", bytes.error().chain()}});
      return;
    }
    pump_->send(std::move(*bytes));
  }

  // ---- windows ----

  // Registers an opened window, announces it and starts streaming its pictures.
  void open_window(WindowId id, WindowKind kind, std::string key, Facade facade) {
    const WindowGeometry geometry = geometry_of(kind);
    auto it =
        open_.emplace(id, OpenWindow(kind, std::move(key), std::move(facade), geometry)).first;
    OpenWindow& o = it->second;
    QQuickWindow* w = o.window();
    if (w == nullptr) return;
    w->setMinimumSize(
        QSize(static_cast<int>(geometry.min_width), static_cast<int>(geometry.min_height)));
    w->resize(static_cast<int>(geometry.width), static_cast<int>(geometry.height));
    attach_canvas(o);
    std::weak_ptr<Host> weak = weak_from_this();
    QObject::connect(w, &QQuickWindow::frameSwapped, w, [weak, id] {
      if (auto h = weak.lock()) h->schedule_capture(id);
    });
    tell_game(ov::WindowOpened{id, w->title().toStdString(), geometry.width, geometry.height,
                               geometry.min_width, geometry.min_height, geometry.drag_height,
                               geometry.drag_right_inset});
    std::visit([](const auto& f) { f.show(); }, o.facade);
    w->requestActivate();
  }

  // A fresh canvas at the window's physical size becomes its render target.
  void attach_canvas(OpenWindow& o) {
    QQuickWindow* w = o.window();
    if (w == nullptr) return;
    const auto width = static_cast<int>(physical(o.width, scale_));
    const auto height = static_cast<int>(physical(o.height, scale_));
    if (o.canvas && o.canvas->width() == width && o.canvas->height() == height) return;
    auto canvas = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas->fill(Qt::transparent);
    canvas->setDevicePixelRatio(scale_);
    w->setRenderTarget(QQuickRenderTarget::fromPaintDevice(canvas.get()));
    o.canvas = std::move(canvas);
    w->update();
  }

  void schedule_capture(WindowId id) {
    auto it = open_.find(id);
    if (it == open_.end() || it->second.capture_posted) return;
    it->second.capture_posted = true;
    std::weak_ptr<Host> weak = weak_from_this();
    ui::post([weak, id] {
      if (auto h = weak.lock()) h->capture(id);
    });
  }

  void capture(WindowId id) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    OpenWindow& o = it->second;
    o.capture_posted = false;
    QQuickWindow* w = o.window();
    if (w == nullptr || !w->isVisible()) return;
    if (!o.canvas) return;
    Pixels picture = to_pixels(*o.canvas, physical(o.width, scale_), physical(o.height, scale_));
    auto rect = changed_rect(o.last ? &*o.last : nullptr, picture);
    if (!rect) return;
    o.last = picture;
    pump_->send_frame(id, std::move(picture), *rect);
  }

  void close_window(WindowId id) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    if (it->second.kind == WindowKind::chat) halvo_sdk::set_typing(client_, it->second.key, false);
    std::visit([](const auto& f) { f.hide(); }, it->second.facade);
    table_.remove(id);
    tell_game(ov::WindowClosed{id});
    // Dropping the record drops the host's handle, which destroys the window.
    auto node = open_.extract(it);
  }

  void open_friends_window() {
    auto window = ui::FriendsWindow::create();
    if (!window) {
      kLogger.error("Cannot create the overlay friends window",
                    {{"error", window.error().chain()}});
      return;
    }
    auto id = table_.open(WindowKind::friends, "");
    if (!id) return;
    install_friends_callbacks(*window, queue_, drain_later());
    friends_rows_ = std::make_shared<ui::RowModel<ui::FriendItem>>();
    friends_filter_ = ui::make_search_filter(friends_rows_.get(), *window);
    window->set_friends(friends_filter_);
    window->set_logged_in(true);
    window->set_effective_status(kInGame);
    window->set_hosting_world(false);
    window->set_loading(false);
    friends_window_ = window->as_weak();
    open_window(*id, WindowKind::friends, "", std::move(*window));
  }

  std::optional<ui::FriendsWindow> friends_window() const {
    if (!friends_window_) return std::nullopt;
    return friends_window_->upgrade();
  }

  void fill_friends_window() {
    auto w = friends_window();
    if (!w) return;
    if (user_) {
      w->set_username(user_->username);
      w->set_display_name(!user_->display_name.empty() ? user_->display_name : user_->username);
      w->set_user_initial(person_initial(user_->display_name, user_->username));
    }
    auto rows = friend_list_rows(friends_);
    w->set_friend_count(static_cast<int>(rows.size()));
    w->set_online_friend_count(ui::online_count(rows));
    friends_rows_->set_rows(std::move(rows));
    w->set_effective_status(kInGame);
    w->set_hosting_world(false);
    w->set_loading(false);
    persona_shown_ = w->get_persona_status();
  }

  void set_status_line(const std::string& text) {
    auto w = friends_window();
    if (!w) return;
    w->set_status_message(text);
    kLogger.info(std::string(kStatusLineLog) + text);
  }

  const halvo_sdk::SdkFriend* find_friend(const std::string& user_id) const {
    for (const auto& f : friends_)
      if (f.user_id == user_id) return &f;
    return nullptr;
  }

  void open_chat(const std::string& user_id) {
    if (auto id = table_.find(WindowKind::chat, user_id)) {
      tell_game(ov::WindowRaise{*id});
      return;
    }
    if (table_.count(WindowKind::chat) >= limit_of(WindowKind::chat)) {
      kLogger.debug("Overlay chat window not opened: too many open", {{"user_id", user_id}});
      return;
    }
    auto window = ui::ChatWindow::create();
    if (!window) {
      kLogger.warn("Cannot create an overlay chat window", {{"error", window.error().chain()}});
      return;
    }
    auto id = table_.open(WindowKind::chat, user_id);
    if (!id) return;
    install_chat_callbacks(*window, queue_, *id, user_id, drain_later());
    const auto* f = find_friend(user_id);
    window->set_friend_name(f ? display_of(*f) : std::string(kDefaultFriendName));
    window->set_overlay_mode(true);
    window->set_loading_history(!histories_.contains(user_id));
    window->set_messages(std::make_shared<ui::RowModel<ui::ChatMessageItem>>());
    open_window(*id, WindowKind::chat, user_id, std::move(*window));
    fill_chat_windows(user_id);
    halvo_sdk::get_chat_history(client_, user_id);
  }

  void fill_chat_windows(const std::string& user_id) {
    for (auto& [id, o] : open_) {
      if (o.kind != WindowKind::chat || o.key != user_id) continue;
      const auto& w = std::get<ui::ChatWindow>(o.facade);
      w.set_friend_id(user_id);
      if (const auto* f = find_friend(user_id)) {
        w.set_friend_name(display_of(*f));
        w.set_friend_initial(person_initial(f->display_name, f->username));
        w.set_friend_status(f->status);
        w.set_friend_game(f->game_id.value_or(""));
      }
      if (auto h = histories_.find(user_id); h != histories_.end()) {
        auto model = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
        model->set_rows(chat_rows(h->second));
        w.set_messages(model);
        w.set_loading_history(false);
        w.invoke_scroll_to_bottom();
      }
      auto t = typing_.find(user_id);
      w.set_friend_typing(t != typing_.end() && t->second);
    }
  }

  void open_profile(const std::string& user_id) {
    if (auto id = table_.find(WindowKind::profile, user_id)) {
      tell_game(ov::WindowRaise{*id});
      return;
    }
    if (table_.count(WindowKind::profile) >= limit_of(WindowKind::profile)) {
      kLogger.debug("Overlay profile window not opened: too many open", {{"user_id", user_id}});
      return;
    }
    auto window = ui::ProfileWindow::create();
    if (!window) {
      kLogger.warn("Cannot create an overlay profile window", {{"error", window.error().chain()}});
      return;
    }
    auto id = table_.open(WindowKind::profile, user_id);
    if (!id) return;
    install_profile_callbacks(*window, queue_, *id, user_id, drain_later());
    window->set_dark_mode(true);
    const auto held = profiles_.find(user_id);
    if (held != profiles_.end()) fill_profile(*window, held->second);
    const bool filled = held != profiles_.end();
    open_window(*id, WindowKind::profile, user_id, std::move(*window));
    open_.at(*id).title_announced_real = filled;
    halvo_sdk::get_profile(client_, user_id);
  }

  static void fill_profile(const ui::ProfileWindow& w, const halvo_sdk::SdkProfile& p) {
    // The titles read "Perfil - " and the name: the user name stands in for an empty display name.
    w.set_display_name(!p.display_name.empty() ? p.display_name : p.username);
    w.set_username(p.username);
    w.set_user_initial(person_initial(p.display_name, p.username));
    w.set_account_id(p.account_id.value_or(0));
    w.set_status(p.status);
    w.set_current_game_id(p.current_game_id.value_or(""));
    w.set_country(p.country);
    w.set_bio(p.bio);
    auto mutual = std::make_shared<ui::RowModel<ui::FriendItem>>();
    mutual->set_rows(friend_rows(p));
    w.set_mutual_friends_count(static_cast<int>(p.mutual_friends.size()));
    w.set_mutual_friends(mutual);
    auto comments = std::make_shared<ui::RowModel<ui::ProfileCommentRow>>();
    comments->set_rows(to_comment_rows(p.comments));
    w.set_comment_count(static_cast<int>(p.comments.size()));
    w.set_comments(comments);
  }

  void fill_profile_windows(const std::string& user_id) {
    auto p = profiles_.find(user_id);
    if (p == profiles_.end()) return;
    for (auto& [id, o] : open_) {
      if (o.kind != WindowKind::profile || o.key != user_id) continue;
      fill_profile(std::get<ui::ProfileWindow>(o.facade), p->second);
      if (!o.title_announced_real) {
        o.title_announced_real = true;
        if (auto* qw = o.window()) tell_game(ov::WindowTitle{id, qw->title().toStdString()});
      }
    }
  }

  // ---- the launcher's side ----

  void on_connected(const halvo_sdk::SdkUser& user) {
    user_ = user;
    fill_friends_window();
    halvo_sdk::get_friends(client_);
  }

  void on_launcher_message(const sm::Friends& m) {
    friends_ = m.friends;
    fill_friends_window();
    for (const auto& [id, o] : open_)
      if (o.kind == WindowKind::chat) fill_chat_windows(o.key);
  }
  void on_launcher_message(const sm::FriendsChanged&) { halvo_sdk::get_friends(client_); }
  void on_launcher_message(const sm::FriendPresence& m) {
    for (auto& f : friends_) {
      if (f.user_id != m.user_id) continue;
      f.status = m.status;
      f.game_id = m.game_id;
      f.rich_presence = m.rich_presence;
    }
    fill_friends_window();
    fill_chat_windows(m.user_id);
  }
  void on_launcher_message(const sm::ChatHistory& m) {
    histories_[m.user_id] = m.messages;
    fill_chat_windows(m.user_id);
  }
  void append_message(const std::string& friend_id, const halvo_sdk::SdkChatMessage& message) {
    auto h = histories_.find(friend_id);
    if (h != histories_.end()) h->second.push_back(message);
    fill_chat_windows(friend_id);
  }
  void on_launcher_message(const sm::ChatReceived& m) {
    const std::string friend_id = m.message.is_me ? m.message.recipient_id : m.message.sender_id;
    if (!m.message.is_me) typing_[friend_id] = false;
    append_message(friend_id, m.message);
  }
  void on_launcher_message(const sm::ChatSent& m) {
    append_message(m.message.recipient_id, m.message);
  }
  void on_launcher_message(const sm::Typing& m) {
    typing_[m.user_id] = m.is_typing;
    fill_chat_windows(m.user_id);
  }
  void on_launcher_message(const sm::Profile& m) {
    profiles_[m.profile.user_id] = m.profile;
    fill_profile_windows(m.profile.user_id);
  }
  void on_launcher_message(const sm::CommentAdded&) {
    for (const auto& [id, o] : open_)
      if (o.kind == WindowKind::profile) halvo_sdk::get_profile(client_, o.key);
  }
  void on_launcher_message(const sm::Error& m) {
    kLogger.warn("The launcher answered an overlay request with an error",
                 {{"message", m.message}});
  }
  template <class M>
  void on_launcher_message(const M&) {}

  // ---- the action queue ----

  std::function<void()> drain_later() {
    std::weak_ptr<Host> weak = weak_from_this();
    return [weak] {
      ui::post([weak] {
        if (auto h = weak.lock()) h->drain();
      });
    };
  }

  void push(OverlayAction a) {
    queue_->push(std::move(a));
    drain();
  }

  void drain() {
    while (auto a = queue_->pop()) std::visit([this](const auto& x) { act(x); }, *a);
  }

  void act(const action::OpenChat& a) { open_chat(a.user_id); }
  void act(const action::OpenProfile& a) { open_profile(a.user_id); }
  void act(const action::CloseWindow& a) { close_window(a.window); }
  void act(const action::MinimizeWindow& a) {
    if (open_.contains(a.window)) tell_game(ov::WindowMinimized{a.window});
  }
  void act(const action::SendChat& a) {
    const std::string text(base::text::trim(a.text));
    if (text.empty()) return;
    halvo_sdk::send_chat(client_, a.user_id, text);
    halvo_sdk::set_typing(client_, a.user_id, false);
  }
  void act(const action::SetTyping& a) { halvo_sdk::set_typing(client_, a.user_id, a.is_typing); }
  void act(const action::OpenLauncher&) {
    halvo_sdk::show_launcher(client_);
    tell_game(ov::OpenLauncher{});
  }
  void act(const action::ShowProfileInLauncher& a) {
    halvo_sdk::show_profile(client_, a.user_id);
    tell_game(ov::OpenLauncher{});
  }
  void act(const action::PostComment& a) {
    const std::string text(base::text::trim(a.text));
    if (text.empty()) return;
    halvo_sdk::add_profile_comment(client_, a.user_id, text);
  }
  void act(const action::InviteFriend& a) {
    halvo_sdk::invite_friend(client_, a.user_id);
    set_status_line(std::string(kInviteSentPrefix) + a.name + "!");
  }
  void act(const action::UseLauncherWindow&) {
    halvo_sdk::show_launcher(client_);
    if (auto w = friends_window()) {
      // The overlay applies no presence: the window keeps showing what the host set.
      w->set_persona_status(persona_shown_);
      w->set_effective_status(kInGame);
      w->set_presence_menu_open(false);
    }
    set_status_line(std::string(kUseLauncherText));
  }

  halvo_sdk::SdkClient client_;
  std::shared_ptr<platform::Stream> stream_;
  double scale_;
  // The timestamps of the input events made from the game's messages: Qt Quick reads the time
  // between wheel events (a wheel scroll's speed) from them.
  QElapsedTimer input_clock_;
  std::unique_ptr<FramePump> pump_;
  std::thread reader_;
  SharedQueue queue_ = std::make_shared<ActionQueue>();
  WindowTable table_;
  std::map<WindowId, OpenWindow> open_;
  std::optional<ui::Weak<ui::FriendsWindow>> friends_window_;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends_rows_;
  std::shared_ptr<ui::RowFilterModel<ui::FriendItem>> friends_filter_;
  std::string persona_shown_ = "online";
  std::optional<halvo_sdk::SdkUser> user_;
  std::vector<halvo_sdk::SdkFriend> friends_;
  std::map<std::string, std::vector<halvo_sdk::SdkChatMessage>> histories_;
  std::map<std::string, bool> typing_;
  std::map<std::string, halvo_sdk::SdkProfile> profiles_;
  bool ended_ = false;
};

}  // namespace

base::Result<std::optional<halvo_sdk::LinkMessage>> read_message(halvo_sdk::LinkReader& reader) {
  return reader.next();
}

int run() {
  const auto ui_endpoint = base::env::text("HALVO_UI_ENDPOINT");
  const auto ui_token = base::env::text("HALVO_UI_TOKEN");
  if (!ui_endpoint || ui_endpoint->empty() || !ui_token || ui_token->empty()) {
    kLogger.error("Overlay UI host cannot start: HALVO_UI_ENDPOINT or HALVO_UI_TOKEN is missing");
    return 1;
  }
  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    kLogger.error("Overlay UI host cannot start: no SDK endpoint or token in the environment");
    return 1;
  }
  auto created = platform::local_socket::Listener::create(*ui_endpoint);
  if (!created) {
    kLogger.error("Overlay UI host cannot listen on its endpoint",
                  {{"endpoint", *ui_endpoint}, {"error", created.error().chain()}});
    return 1;
  }
  auto listener = std::make_shared<platform::local_socket::Listener>(std::move(*created));
  kLogger.info(kListeningLog, {{"endpoint", *ui_endpoint}});

  const auto deadline = std::chrono::steady_clock::now() + kHelloTimeout;
  auto startup = std::make_shared<Startup>();
  // The helper threads end before run() returns, so none outlives the process's last steps.
  struct Helpers {
    std::shared_ptr<Startup> startup;
    std::shared_ptr<platform::local_socket::Listener> listener;
    std::vector<std::thread> threads;
    ~Helpers() {
      startup->stopping = true;
      listener->shutdown();
      // Wakes a hello still being read.
      std::shared_ptr<platform::Stream> stream;
      {
        std::lock_guard lock(startup->mutex);
        stream = startup->stream;
      }
      if (stream) stream->shutdown();
      for (auto& t : threads)
        if (t.joinable()) t.join();
    }
  } helpers{startup, listener, {}};
  try {
    helpers.threads.emplace_back([startup, listener, token = *ui_token, deadline] {
      accept_game(startup, listener, token, deadline);
    });
    helpers.threads.emplace_back([startup, client = *client] { pump_sdk_events(startup, client); });
    helpers.threads.emplace_back([startup, deadline] {
      while (!startup->stopping && std::chrono::steady_clock::now() < deadline) {
        if (platform::qt::wait_for_termination_request(std::chrono::milliseconds(200))) {
          startup->decide(Outcome::terminated);
          return;
        }
      }
    });
  } catch (const std::system_error& e) {
    kLogger.error(std::string("Overlay UI host cannot start its threads: ") + e.what());
    return 1;
  }

  Outcome outcome;
  {
    std::unique_lock lock(startup->mutex);
    startup->changed.wait_until(lock, deadline, [&] { return startup->outcome != Outcome::none; });
    if (startup->outcome == Outcome::none) startup->outcome = Outcome::timeout;
    outcome = startup->outcome;
  }
  listener->shutdown();
  switch (outcome) {
    case Outcome::hello:
      break;
    case Outcome::rejected:
      return 0;
    case Outcome::terminated:
      kLogger.info(kTerminatedLog);
      return 0;
    case Outcome::timeout:
      kLogger.error(kNoHelloLog);
      return 1;
    case Outcome::refused:
    case Outcome::none:
      return 1;
  }

  std::shared_ptr<platform::Stream> stream;
  double scale = 1.0;
  {
    std::lock_guard lock(startup->mutex);
    stream = startup->stream;
    scale = startup->scale;
  }
  kLogger.info(kHelloAcceptedLog, {{"scale", scale}});

  // Every window renders off-screen in software, at the game's scale.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(scale, 'g', 17));
  // Rendering on the UI thread: the windows' canvases are read there between frames.
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  static int argc = 1;
  static char arg0[] = "halvolauncher";
  static char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::qt::quit_on_termination_signals([](int signal) {
    kLogger.info(kTerminatedLog, {{"signal", signal}});
  });

  auto host = std::make_shared<Host>(*client, stream, scale);
  host->start();
  std::vector<halvo_sdk::SdkEvent> early;
  {
    std::lock_guard lock(startup->mutex);
    early.swap(startup->early_events);
    std::weak_ptr<Host> weak = host;
    startup->deliver = [weak](halvo_sdk::SdkEvent e) {
      ui::post([weak, e = std::move(e)] {
        if (auto h = weak.lock()) h->on_sdk_event(e);
      });
    };
    startup->on_rejected = [] { ui::post([] { QCoreApplication::exit(0); }); };
  }
  for (const auto& e : early) host->on_sdk_event(e);

  const int code = app.exec();
  ui::stop_accepting_posts();
  host->stop();
  return code;
}

}  // namespace halvolauncher::overlay_host
