#pragma once

// The overlay's open windows as the game sees them: each one's record, its announcement, the
// canvas it renders into, the capture of its changed pictures and its closing. UI thread.

#include <QImage>
#include <QQuickWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "halvo_sdk/client.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/actions.h"
#include "overlay_host/frames.h"
#include "overlay_host/input.h"
#include "overlay_host/link.h"
#include "overlay_host/windows.h"

namespace halvolauncher::overlay_host {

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
  PointerState pointer;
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

// The window's picture at exactly width x height physical pixels, B G R A premultiplied.
Pixels to_pixels(const QImage& grabbed, std::uint32_t width, std::uint32_t height);

class Surfaces : public std::enable_shared_from_this<Surfaces> {
 public:
  // `scale`: the game's physical pixels per logical pixel.
  Surfaces(GameLink& link, const halvo_sdk::SdkClient& client, double scale)
      : link_(link), client_(client), scale_(scale) {}

  WindowTable& table() { return table_; }
  std::map<WindowId, OpenWindow>& windows() { return open_; }
  OpenWindow* find(WindowId id);

  // Registers an opened window, announces it and starts streaming its pictures.
  void open_window(WindowId id, WindowKind kind, std::string key, Facade facade);
  // The game's new size for a window, kept at least its minimum; its next frame is whole.
  void resize(const halvo_sdk::overlay::Resize& m);
  void close_window(WindowId id);

  void tell_game(const halvo_sdk::HostMessage& message) { link_.tell_game(message); }
  // Called on the UI thread after each frame a window draws, once its picture is queued.
  void on_frame_drawn(std::function<void(WindowId)> f) { frame_drawn_ = std::move(f); }

 private:
  // A fresh canvas at the window's physical size becomes its render target.
  void attach_canvas(OpenWindow& o);
  void schedule_capture(WindowId id);
  void capture(WindowId id);
  void send_picture(WindowId id);

  GameLink& link_;
  const halvo_sdk::SdkClient& client_;
  double scale_;
  WindowTable table_;
  std::map<WindowId, OpenWindow> open_;
  std::function<void(WindowId)> frame_drawn_;
};

}  // namespace halvolauncher::overlay_host
