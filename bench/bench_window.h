#pragma once

// Shared by the benchmarks that run the real main window offscreen.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/error.h"
#include "ui/windows/main_window.h"

namespace halvobench {

// The offscreen platform unless the environment chose one; call before the application exists.
inline void default_to_offscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main window with its QML, or the reason it could not be made printed to stderr.
inline halvolauncher::base::Result<halvolauncher::ui::MainWindow> main_window() {
  auto created = halvolauncher::ui::MainWindow::create();
  if (!created) std::fprintf(stderr, "main window: %s\n", created.error().chain().c_str());
  return created;
}

// Pending events, then one frame drawn now (the basic render loop draws on the update request).
inline void frame(QQuickWindow* window) {
  QCoreApplication::processEvents();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window, &request);
}

// The first item named `name` in the tree below `item` (itself included), or null.
inline QQuickItem* find_named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_named(child, name)) return found;
  return nullptr;
}

// How many items below `item` (itself included) are named `name`.
inline int count_named(const QQuickItem* item, const QString& name) {
  int n = item->objectName() == name ? 1 : 0;
  for (const QQuickItem* child : item->childItems()) n += count_named(child, name);
  return n;
}

// The references' typical figures with the least load seen on these machines (the default
// 1040 x 640 size, offscreen): the UI benchmarks' limits are their former absolute targets over
// these (see README.md).
inline constexpr double kBareFrameAloneMs = 0.15;  // the bare window's best frame
inline constexpr double kIdleGapAloneMs = 1.05;    // a 1 ms timer's longest gap on an idle loop

// The calling thread's CPU time, in seconds.
inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The stall benchmarks' reference: a 1 ms timer on this thread's event loop with nothing else to
// do, for `span`; its longest gap between two ticks, in ms.
inline double idle_gap_ms(std::chrono::milliseconds span) {
  QElapsedTimer clock, since_tick;
  clock.start();
  since_tick.start();
  double longest = 0;
  bool ticking = false;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double gap = static_cast<double>(since_tick.nsecsElapsed()) / 1e6;
    since_tick.restart();
    if (ticking) longest = std::max(longest, gap);
    ticking = true;
  });
  tick.start();
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
  return longest;
}

// The UI benchmarks' reference: a bare Qt Quick window (a background, a grid of rectangles and a
// status text) on the same platform as the window under test. Its frame is the window's content
// rendered into an image (`grabWindow`, a render and read-back, the same with every render loop)
// after its text and background changed, so that every frame paints the whole window. Measured in
// the same run as the figure it is set against and alternated with it, so that the machine's load
// moves both.
class BareWindow {
 public:
  explicit BareWindow(int width = 1040, int height = 640) {
    const QByteArray qml = "import QtQuick\nWindow {\n width: " + QByteArray::number(width) +
                           "; height: " + QByteArray::number(height) +
                           R"(; color: n % 2 ? "#161616" : "#171717"; visible: true
 property int n: 0
 Repeater { model: 40; Rectangle { x: (index % 8) * 60; y: Math.floor(index / 8) * 40; width: 56; height: 36; color: "#262626" } }
 Text { y: 220; width: 480; text: "Baixando: " + n + " MB"; color: "#a3a3a3" }
}
)";
    component_ = std::make_unique<QQmlComponent>(&engine_);
    component_->setData(qml, QUrl());
    object_.reset(component_->create());
    window_ = qobject_cast<QQuickWindow*>(object_.get());
    if (window_ == nullptr)
      std::fprintf(stderr, "bare window: %s\n", component_->errorString().toUtf8().constData());
    else
      window_->grabWindow();  // the first frame builds the scene graph: not a reference frame
  }
  bool ok() const { return window_ != nullptr; }
  QQuickWindow* window() const { return window_; }

  // One frame after a change of the text; its wall seconds (0 without a window).
  double frame_seconds() {
    if (window_ == nullptr) return 0;
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    window_->setProperty("n", ++frames_);
    const QImage image = window_->grabWindow();
    (void)image;
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
  }

  // The best frame of `frames` in a row, in seconds.
  double best_frame_seconds(int frames = 20) {
    double best = 1e9;
    for (int i = 0; i < frames; ++i) best = std::min(best, frame_seconds());
    return best;
  }

  // The text changed `changes` times spread evenly over `span`, the window drawing as its render
  // loop does: the calling thread's CPU time over the wall time.
  double busy_share(int changes, std::chrono::milliseconds span) {
    if (window_ == nullptr) return 0;
    QElapsedTimer clock;
    clock.start();
    const double cpu_before = thread_cpu_seconds();
    QTimer tick;
    tick.setInterval(static_cast<int>(span.count() / std::max(1, changes)));
    QObject::connect(&tick, &QTimer::timeout, window_,
                     [&] { window_->setProperty("n", ++frames_); });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    return (thread_cpu_seconds() - cpu_before) / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }

  // Frames drawn one after the other, events handled between them, for `span`: how many per
  // second.
  double frames_per_second(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    while (clock.elapsed() < span.count()) frame_seconds(), ++frames;
    return frames / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }

  // Frames drawn one after the other, events handled between them, for `span`: the longest
  // time from one frame's start to the next one's, in seconds.
  double longest_frame_seconds(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 last = clock.nsecsElapsed();
    while (clock.elapsed() < span.count()) {
      frame_seconds();
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, static_cast<double>(now - last) / 1e9);
      last = now;
    }
    return longest;
  }

 private:
  QQmlEngine engine_;
  std::unique_ptr<QQmlComponent> component_;
  std::unique_ptr<QObject> object_;
  QQuickWindow* window_ = nullptr;
  int frames_ = 0;
};

}  // namespace halvobench
