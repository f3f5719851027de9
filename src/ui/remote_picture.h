#pragma once

// RemotePicture: a picture that a QML view asks the image loader for itself, decoded to cover
// its frame (box_width x box_height logical px, times the screens' pixel ratio). It holds the
// picture only while it exists and is active, so that views with many large frames (the store's
// release grid) keep the pictures of the cards that exist, not those of every row. The image
// loader installs itself as the source (set_picture_loader); without one, or with an empty or
// refused address, it stays empty.
//
// UI thread only.

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include <QtQml/qqmlregistration.h>

namespace halvolauncher::ui {

// Starts the load of `url` decoded to cover width x height px; `done` runs on the UI thread with
// the picture (at once when it is at hand). False when the address is refused.
using PictureLoader =
    std::function<bool(const std::string& url, std::uint32_t width, std::uint32_t height,
                       std::function<void(const QImage&)> done)>;
void set_picture_loader(PictureLoader loader);

// The largest device pixel ratio of the screens (1 without a screen).
double device_pixel_ratio();

class RemotePicture : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString url READ url WRITE set_url NOTIFY request_changed)
  Q_PROPERTY(qreal box_width READ box_width WRITE set_box_width NOTIFY request_changed)
  Q_PROPERTY(qreal box_height READ box_height WRITE set_box_height NOTIFY request_changed)
  Q_PROPERTY(bool active READ active WRITE set_active NOTIFY request_changed)
  Q_PROPERTY(QImage image READ image NOTIFY image_changed)
  Q_PROPERTY(bool ready READ ready NOTIFY image_changed)

 public:
  explicit RemotePicture(QObject* parent = nullptr);

  QString url() const { return url_; }
  void set_url(const QString& url);
  qreal box_width() const { return box_width_; }
  void set_box_width(qreal width);
  qreal box_height() const { return box_height_; }
  void set_box_height(qreal height);
  bool active() const { return active_; }
  void set_active(bool active);
  QImage image() const { return image_; }
  bool ready() const { return !image_.isNull(); }

 signals:
  void request_changed();
  void image_changed();

 private:
  // Asks for the picture of the current address and frame (after the property changes of one
  // event-loop turn), dropping a picture that no longer matches them.
  void schedule();
  void request();

  QString url_;
  qreal box_width_ = 0;
  qreal box_height_ = 0;
  bool active_ = true;
  QImage image_;
  std::string image_url_;      // the address of the shown picture
  std::string requested_key_;  // the address and frame of the newest request
  bool scheduled_ = false;
};

}  // namespace halvolauncher::ui
