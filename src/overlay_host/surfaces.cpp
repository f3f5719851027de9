/*
 * Keeps the open overlay windows and sends their pictures to the game. Each window draws into a
 * canvas image of its own; a finished frame posts a capture, which compares the canvas with the
 * picture last sent and passes on the changed rectangle. Sizes are kept in logical pixels and
 * turned into physical ones for the canvas and the pictures. The game hears of a window before it
 * is shown.
 */
#include "overlay_host/surfaces.h"

#include <QPainter>
#include <QQuickRenderTarget>
#include <algorithm>
#include <cstring>
#include <utility>

#include "ui/post.h"

namespace halvolauncher::overlay_host {

namespace {

namespace ov = halvo_sdk::overlay;

}  // namespace

// Returns exactly width x height pixels of 4 bytes with no gaps between rows: a width of 3 gives
// rows of 12 bytes. An image of another size is laid at the top left, so a larger one is cropped
// and a smaller one gets a transparent rest.
Pixels to_pixels(const QImage& grabbed, std::uint32_t width, std::uint32_t height) {
  QImage image = grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height)) {
    QImage exact(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    exact.fill(Qt::transparent);
    // With a ratio of 2 the painter would draw a 200-pixel image 100 pixels wide; at 1 each pixel
    // is copied as it is.
    image.setDevicePixelRatio(1);
    QPainter painter(&exact);
    // Replaces the target's pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    // Painting has to end before the image is moved from.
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

OpenWindow* Surfaces::find(WindowId id) {
  auto it = open_.find(id);
  return it == open_.end() ? nullptr : &it->second;
}

void Surfaces::open_window(WindowId id, WindowKind kind, std::string key, Facade facade) {
  const WindowGeometry geometry = geometry_of(kind);
  auto it = open_.emplace(id, OpenWindow(kind, std::move(key), std::move(facade), geometry)).first;
  OpenWindow& o = it->second;
  QQuickWindow* w = o.window();
  if (w == nullptr) return;
  w->setMinimumSize(
      QSize(static_cast<int>(geometry.min_width), static_cast<int>(geometry.min_height)));
  w->resize(static_cast<int>(geometry.width), static_cast<int>(geometry.height));
  // The size and canvas are in place before the window is shown, so its first frame already lands
  // in the canvas.
  attach_canvas(o);
  std::weak_ptr<Surfaces> weak = weak_from_this();
  // The window is also the connection's context, so the connection ends with it. The weak handle
  // keeps the signal from prolonging the life of Surfaces, which has to be owned by a shared_ptr
  // for this to work.
  QObject::connect(w, &QQuickWindow::frameSwapped, w, [weak, id] {
    if (auto s = weak.lock()) s->schedule_capture(id);
  });
  tell_game(ov::WindowOpened{id, w->title().toStdString(), geometry.width, geometry.height,
                             geometry.min_width, geometry.min_height, geometry.drag_height,
                             geometry.drag_right_inset});
  std::visit([](const auto& f) { f.show(); }, o.facade);
  w->requestActivate();
}

void Surfaces::resize(const ov::Resize& m) {
  auto it = open_.find(m.window);
  if (it == open_.end()) return;
  const WindowGeometry geometry = geometry_of(it->second.kind);
  // A request below the kind's minimum is raised to it: with a minimum of 300, a width of 200
  // becomes 300.
  it->second.width = std::max(m.width, geometry.min_width);
  it->second.height = std::max(m.height, geometry.min_height);
  it->second.last.reset();  // the next frame is whole
  if (auto* w = it->second.window()) {
    w->resize(static_cast<int>(it->second.width), static_cast<int>(it->second.height));
    attach_canvas(it->second);
  }
}

void Surfaces::attach_canvas(OpenWindow& o) {
  QQuickWindow* w = o.window();
  if (w == nullptr) return;
  const auto width = static_cast<int>(physical(o.width, scale_));
  const auto height = static_cast<int>(physical(o.height, scale_));
  // The canvas is kept while its physical size still fits, so a resize to the same size sets no
  // new render target.
  if (o.canvas && o.canvas->width() == width && o.canvas->height() == height) return;
  auto canvas = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
  canvas->fill(Qt::transparent);
  canvas->setDevicePixelRatio(scale_);
  // The window only borrows the canvas. It is given the new one before the next line frees the
  // old, so it never points at a destroyed image.
  w->setRenderTarget(QQuickRenderTarget::fromPaintDevice(canvas.get()));
  o.canvas = std::move(canvas);
  w->update();
}

void Surfaces::schedule_capture(WindowId id) {
  auto it = open_.find(id);
  // Frames that finish while a capture is waiting share it: three frames before the post runs give
  // one capture, which reads the latest canvas.
  if (it == open_.end() || it->second.capture_posted) return;
  it->second.capture_posted = true;
  std::weak_ptr<Surfaces> weak = weak_from_this();
  ui::post([weak, id] {
    if (auto s = weak.lock()) s->capture(id);
  });
}

// frame_drawn_ is told even when no picture was sent, for instance because nothing had changed.
void Surfaces::capture(WindowId id) {
  send_picture(id);
  if (frame_drawn_) frame_drawn_(id);
}

void Surfaces::send_picture(WindowId id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  OpenWindow& o = it->second;
  // Cleared ahead of the other early returns; left set, it would block each later capture of this
  // window.
  o.capture_posted = false;
  QQuickWindow* w = o.window();
  if (w == nullptr || !w->isVisible()) return;
  if (!o.canvas) return;
  Pixels picture = to_pixels(*o.canvas, physical(o.width, scale_), physical(o.height, scale_));
  auto rect = changed_rect(o.last ? &*o.last : nullptr, picture);
  if (!rect) return;
  // The next changed rectangle is worked out against this picture, so it is replaced only when a
  // frame is sent.
  o.last = picture;
  link_.send_frame(id, std::move(picture), *rect);
}

// An unknown id is ignored, so closing twice does no harm. The record leaves open_ before the
// window is destroyed, so a lookup made during the destruction no longer finds it.
void Surfaces::close_window(WindowId id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  // Ends the typing notice, which could otherwise outlast a chat closed in mid-sentence.
  if (it->second.kind == WindowKind::chat) halvo_sdk::set_typing(client_, it->second.key, false);
  std::visit([](const auto& f) { f.hide(); }, it->second.facade);
  table_.remove(id);
  tell_game(ov::WindowClosed{id});
  // Dropping the record drops the host's handle, which destroys the window.
  auto node = open_.extract(it);
}

}  // namespace halvolauncher::overlay_host
