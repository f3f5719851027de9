/*
 * Turns property changes into picture requests. Each setter that changes a value schedules one
 * deferred request, which computes the pixel frame, skips it if nothing differs from the last one,
 * and otherwise calls the installed loader. The answer is kept only while its key is still the
 * newest.
 */
#include "ui/remote_picture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace halvolauncher::ui {

namespace {
PictureLoader& picture_loader() {
  static PictureLoader loader;
  return loader;
}
}  // namespace

void set_picture_loader(PictureLoader loader) { picture_loader() = std::move(loader); }

double device_pixel_ratio() {
  double ratio = 1.0;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return ratio;
  for (const QScreen* screen : QGuiApplication::screens())
    ratio = std::max(ratio, screen->devicePixelRatio());
  return ratio;
}

RemotePicture::RemotePicture(QObject* parent) : QObject(parent) {}

void RemotePicture::set_url(const QString& url) {
  if (url == url_) return;
  url_ = url;
  emit request_changed();
  schedule();
}

void RemotePicture::set_box_width(qreal width) {
  if (width == box_width_) return;
  box_width_ = width;
  emit request_changed();
  schedule();
}

void RemotePicture::set_box_height(qreal height) {
  if (height == box_height_) return;
  box_height_ = height;
  emit request_changed();
  schedule();
}

void RemotePicture::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  emit request_changed();
  schedule();
}

// Setting the address, width and height in one turn thus makes a single request with the final
// values, not three with partial ones.
void RemotePicture::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    request();
  });
}

void RemotePicture::request() {
  const double ratio = device_pixel_ratio();
  const auto px = [ratio](qreal length) {
    // Rounds up so the frame is covered; the small subtraction absorbs floating-point noise: 100 *
    // 1.1 comes out just above 110 and would otherwise give 111.
    return length > 0 ? static_cast<std::uint32_t>(std::ceil(length * ratio - 1e-9)) : 0u;
  };
  const std::uint32_t width = px(box_width_);
  const std::uint32_t height = px(box_height_);
  const std::string url = url_.toStdString();
  const bool wanted = active_ && !url.empty() && width > 0 && height > 0 && picture_loader();
  // A 200x300 px frame gives "200x300|" and the address; an unwanted picture gives an empty key,
  // which also makes answers still under way stale.
  const std::string key =
      wanted ? std::to_string(width) + "x" + std::to_string(height) + "|" + url : std::string();
  if (key == requested_key_) return;
  // Stored before the loader runs, because `done` may be called at once and compares against it.
  requested_key_ = key;
  // A new frame keeps the shown picture until its own arrives; another address or none drops it.
  if (!image_.isNull() && (!wanted || url != image_url_)) {
    image_ = QImage();
    emit image_changed();
  }
  if (!wanted) return;
  picture_loader()(url, width, height,
                   [self = QPointer<RemotePicture>(this), key, url](const QImage& image) {
                     // The item may be gone or want another picture by the time the answer comes.
                     if (!self || self->requested_key_ != key) return;
                     self->image_ = image;
                     self->image_url_ = url;
                     emit self->image_changed();
                   });
}

}  // namespace halvolauncher::ui
