// The game's wheel messages as the Qt events a window's items receive.
#include "overlay_host/input.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace oh = halvolauncher::overlay_host;
namespace ov = halvo_sdk::overlay;

class WheelRecorder : public QQuickItem {
 public:
  std::vector<int> deltas;

 protected:
  void wheelEvent(QWheelEvent* e) override {
    deltas.push_back(e->angleDelta().y());
    e->accept();
  }
};

// Summed wheel messages may exceed what a Qt event carries (at worst they are infinite): they
// arrive as the largest delta either way, never as nothing or as the other way.
TEST(OverlayInput, WheelDeltasReachTheWindowWithinWhatAQtEventCarries) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char arg0[] = "overlay_input_test";
  static char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(200, 200);
  WheelRecorder item;
  item.setParentItem(window.contentItem());
  item.setSize(QSizeF(200, 200));
  window.show();
  QCoreApplication::processEvents();

  const oh::InputTranslator input(2.0);
  oh::PointerState state;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double sent;
    int received;
  } cases[] = {{-24, -24},           {120.4, 120},      {1e308, 1'000'000},
               {-1e308, -1'000'000}, {kInf, 1'000'000}, {-kInf, -1'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    item.deltas.clear();
    input.pointer(window, state, ov::Pointer{0, "wheel", 200, 200, std::nullopt, c.sent});
    ASSERT_EQ(item.deltas.size(), 1u);
    EXPECT_EQ(item.deltas[0], c.received);
  }
}

}  // namespace
