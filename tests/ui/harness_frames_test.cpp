// The UI test harness's frame wait against a window whose frameSwapped comes from another thread,
// as a threaded render loop sends it: the calls still queued when the wait returns run later on
// the UI thread and must not write into the waiting function's finished stack frame.
#include <QCoreApplication>
#include <QObject>
#include <QQuickWindow>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Emits the window's frameSwapped from its own thread with a few calls always queued to the UI
// thread (never more, so the queue stays small), until destroyed.
class FrameSource {
 public:
  explicit FrameSource(QQuickWindow* window) {
    QObject::connect(window, &QQuickWindow::frameSwapped, &counter_, [this] { ++delivered_; });
    thread_ = std::thread([this, window] {
      long sent = 0;
      while (!stop_.load()) {
        if (sent - delivered_.load() < 4) {
          emit window->frameSwapped();
          ++sent;
        }
        std::this_thread::yield();
      }
    });
  }
  ~FrameSource() {
    stop_ = true;
    thread_.join();
    // The calls still queued to the counter go with it.
    QCoreApplication::removePostedEvents(&counter_);
  }
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  long delivered() const { return delivered_.load(); }

 private:
  QObject counter_;
  std::atomic<long> delivered_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the queued calls with a zeroed block over the stack where the last wait's frame was, and
// says whether any of them wrote into it.
[[gnu::noinline]] bool late_calls_write_the_stack() {
  volatile unsigned char block[8192];
  for (auto& b : block) b = 0;
  h::process_events();
  for (const auto& b : block)
    if (b != 0) return true;
  return false;
}

TEST(HarnessFrames, LateFrameCallsLeaveTheFinishedWaitsStackAlone) {
  QQuickWindow window;
  window.resize(120, 80);
  ASSERT_TRUE(h::show_and_expose(&window));
  FrameSource frames(&window);
  int written = 0;
  for (int i = 0; i < 100; ++i) {
    h::wait_for_frame(&window, 5000);
    if (late_calls_write_the_stack()) ++written;
  }
  EXPECT_EQ(written, 0) << "of 100 waits, each with calls still queued at its end";
  EXPECT_GT(frames.delivered(), 100);
}

}  // namespace
