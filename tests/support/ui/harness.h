#pragma once

// UI test support: a QApplication-backed main, loading windows and components of the "Halvo"
// QML module offscreen, finding items by objectName, pointer input through QtTest, and reading
// geometry, colours and accessibility. UI thread only.

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/runtime.h"

namespace halvotest::ui {

// main() of a UI test program: offscreen platform unless one is chosen, a QApplication, gtest.
int run_ui_tests(int argc, char** argv);
// main() of a screenshot program: without a display it re-runs itself once under xvfb-run (a
// real X server, so windows look as on screen); HALVO_NO_XVFB=1 keeps the current platform.
// Then run_ui_tests.
int run_screenshot_tests(int argc, char** argv);
// run_screenshot_tests on the basic render loop (the scene rendered on the UI thread), for the
// programs whose tests also drive animations with an AnimationClock: a threaded render loop,
// the default on X, installs its own animation driver.
int run_basic_loop_screenshot_tests(int argc, char** argv);

// Collects the QML warnings while it lives: a warning, critical or fatal message in a "qml",
// "js" or "qt.qml" category or whose text or source names a .qml file (binding loops, type
// errors, failed lookups, console.warn). Debug and info messages and Qt's other categories
// (the platform plugins' notes, the scene graph, the fonts) are not collected. Every message
// still reaches the handler installed before the first one. Several may live at once; the
// messages of any thread count.
//
// run_ui_tests keeps one around every test and fails the test that wrote a QML warning, naming
// each; a warning written outside a test (loading before the first, the engine's destruction
// after the last) fails the program.
class QmlWarnings {
 public:
  QmlWarnings();
  ~QmlWarnings();
  QmlWarnings(const QmlWarnings&) = delete;
  QmlWarnings& operator=(const QmlWarnings&) = delete;
  // The warnings so far, one a line; empty when there were none.
  std::string text() const;

 private:
  struct Collector;
  std::unique_ptr<Collector> collector_;
};

// For a test that loads broken QML on purpose: while one lives, the QML warnings do not fail the
// running test (a QmlWarnings made by the test still collects them, to check the expected ones).
class QmlWarningsExpected {
 public:
  QmlWarningsExpected();
  ~QmlWarningsExpected();
  QmlWarningsExpected(const QmlWarningsExpected&) = delete;
  QmlWarningsExpected& operator=(const QmlWarningsExpected&) = delete;
};

// A component of the "Halvo" module ("windows/main/TopBar.qml"), or one at a URL
// ("file:///tmp/x/Probe.qml"), in a window of its own.
class ComponentHost {
 public:
  // Loads the component with its initial (required) properties and gives it the size, at (0, 0)
  // in a window 10 px larger each way (the free corner is where hover_away() goes); the window
  // is shown and exposed with the pointer in that corner. Fails the current test and leaves
  // root() null on QML errors.
  ComponentHost(const QString& file, const QVariantMap& props = {}, QSizeF size = {400, 300});
  ~ComponentHost();
  ComponentHost(const ComponentHost&) = delete;
  ComponentHost& operator=(const ComponentHost&) = delete;

  QQuickItem* root() const { return root_; }
  QQuickWindow* window() const { return window_.get(); }
  // The item named so under the root (fails the test when absent).
  QQuickItem* item(const char* name) const;
  void set(const char* property, const QVariant& value) const;

 private:
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* root_ = nullptr;
};

// The first item named `name` in the item tree under root, or null. Items inside Loaders,
// Repeaters and popups count (they are children of their visual parents).
QQuickItem* find_item(QQuickItem* root, const QString& name);
// Every item named so, in tree order.
QList<QQuickItem*> find_items(QQuickItem* root, const QString& name);
// Finds under a window's content item.
QQuickItem* find_item(QQuickWindow* window, const QString& name);

// Shows the window and waits for it to be exposed.
bool show_and_expose(QQuickWindow* window);
// Processes events until done() is true or the time is up. The default leaves room for the
// sanitizer builds on a loaded machine; a wait that succeeds returns as soon as done() is true.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);
// Runs the events queued so far (posted calls, deferred deletes), without waiting for more.
void process_events();
// Runs the queued events, then waits until no item of the window has a layout pass (polish)
// pending: the synchronous effects of an input event or a property write have reached every
// item's geometry, delegates included. Fails the current test when the time is up.
void polish(QQuickWindow* window, int timeout_ms = 10000);
// polish() for every exposed window.
void polish(int timeout_ms = 10000);
// Waits until the window has swapped a frame drawn after this call. Fails the test on time-out.
void wait_for_frame(QQuickWindow* window, int timeout_ms = 10000);
// Ends the editing menus the window's text fields have loaded (their Loaders unloaded), then
// waits for a frame drawn without them. Qt's default-style Menu items hold textures of the
// software scene graph that are only released by a frame drawn after the items went: a window
// deleted before that frame loses them (each texture in a cycle with its private part). A test
// that opened a field's menu calls it before the window goes.
void end_text_field_menus(QQuickWindow* window, int timeout_ms = 10000);
// Waits until every Behavior under the window has reached the value it animates to and no
// animation with an end is running there (colour transitions, fades), then polishes. Without
// waiting while an AnimationClock drives the animations. Fails the test on time-out.
void wait_for_animations(QQuickWindow* window, int timeout_ms = 10000);
// wait_for_animations() for every exposed window.
void wait_for_animations(int timeout_ms = 10000);
// Waits until the window and its content item have taken the size (a resize reaches the items
// as a window-system event), then polishes it. Fails the test on time-out.
void wait_for_size(QQuickWindow* window, QSize size, int timeout_ms = 10000);
// Told by AnimationClock while it drives the animations by hand.
void set_animation_clock_installed(bool installed);
// Skips the rest of the running test when Qt Quick's threaded render loop was asked for
// (QSG_RENDER_LOOP=threaded: the threaded loop's run of tools/sanitize.sh, which checks races),
// whose own animation driver refuses a hand-driven one. Called by AnimationClock.
void skip_unless_animations_can_be_driven();
// Runs every closure posted to the UI thread so far (ui::post keeps their order).
bool flush_posts(int timeout_ms = 5000);
// Waits until a closure posted now with ui::post_after(delay) has run: every delayed post made
// before with a delay up to `delay` has run too (its timer fired first).
bool flush_delayed_posts(std::chrono::milliseconds delay, int timeout_ms = 5000);
// Waits until the runtime's blocking pool has nothing queued or running and every closure its
// work posted has run: the work a handler spawned has finished, so an absence can be checked.
bool wait_for_work(halvolauncher::core::runtime::Runtime& runtime, int timeout_ms = 10000);

// Pointer input at a point of the item (its centre by default), in the item's coordinates.
void click(QQuickItem* item, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton);
void press(QQuickItem* item, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton);
void release(QQuickItem* item, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton);
void hover(QQuickItem* item, QPointF at = {-1, -1});
// Moves the pointer to a window point (by default the bottom-right corner).
void hover_away(QQuickWindow* window, QPointF at = {-1, -1});

// Geometry in window (scene) coordinates.
QRectF scene_rect(const QQuickItem* item);
// A colour-valued property ("color", "border.color" via "border_color" is not supported: pass
// the border object's path as "border.color").
QColor color_of(const QObject* item, const char* property = "color");
QString text_of(const QObject* item);

// Accessibility as the platform sees it.
QAccessible::Role accessible_role(QQuickItem* item);
QString accessible_text(QQuickItem* item, QAccessible::Text kind = QAccessible::Name);
bool is_accessible(QQuickItem* item);

// The window's pixels; saved under test-artifacts/<name>.png when name is given. Skips the rest of
// the running test where a shown window's grab reads nothing: Qt Quick drawing with OpenGL on the
// offscreen platform (the threaded render loop's run of tools/sanitize.sh, which checks races;
// the other runs check the pixels), whose contexts draw into a dummy surface the grab does not
// read.
QImage grab(QQuickWindow* window, const std::string& save_as = {});
// Whether this run is that one (Qt Quick asked for OpenGL on the offscreen platform): for a test
// that reads pixels before it has a window to grab.
bool grabs_are_blank();
// Pixel colour at a scene point of a grabbed image (scaled by the device pixel ratio).
QColor pixel(const QImage& image, QPointF scene_point);

}  // namespace halvotest::ui
