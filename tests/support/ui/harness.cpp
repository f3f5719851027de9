#include "support/ui/harness.h"

#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QSGRendererInterface>
#include <QSaveFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/tsan.h"
#include "support/gl_drivers.h"
#include "ui/engine.h"
#include "ui/post.h"

namespace halvotest::ui {

int run_screenshot_tests(int argc, char** argv) {
  const bool listing = argc > 1 && std::string(argv[1]).starts_with("--gtest_list_tests");
  if (!listing && std::getenv("DISPLAY") == nullptr && std::getenv("HALVO_NO_XVFB") == nullptr &&
      ::access("/usr/bin/xvfb-run", X_OK) == 0) {
    ::setenv("HALVO_NO_XVFB", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                            const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x800x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv("/usr/bin/xvfb-run", args.data());
    // exec failed: fall through to the current platform
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  return run_ui_tests(argc, argv);
}

int run_basic_loop_screenshot_tests(int argc, char** argv) {
  // Set before the re-run under xvfb-run, so the child inherits it.
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  return run_screenshot_tests(argc, argv);
}

namespace {

// One collector of QML warnings. A test's own collector takes every warning; the one run_ui_tests
// keeps around each test leaves out those written while a QmlWarningsExpected lives; the one for
// the time outside the tests leaves out those written while a test runs.
struct WarningCollector {
  enum class Scope { kAll, kTest, kOutsideTests };
  explicit WarningCollector(Scope s) : scope(s) {}
  Scope scope;
  QStringList lines;
};

// The collectors alive now; the message handler is installed once, at the first. Never
// destroyed: messages written while the process exits still find it.
struct WarningLog {
  std::mutex mutex;
  std::vector<WarningCollector*> collectors;
  int expected = 0;  // QmlWarningsExpected alive
  bool test_running = false;
  QtMessageHandler previous = nullptr;
  bool installed = false;
};
WarningLog& warning_log() {
  static auto* log = new WarningLog;
  return *log;
}

bool is_qml_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return false;
  const std::string_view category = context.category != nullptr ? context.category : "";
  const std::string_view file = context.file != nullptr ? context.file : "";
  // The delegate models write their warnings with no category and no file.
  return category.starts_with("qml") || category.starts_with("js") ||
         category.starts_with("qt.qml") || file.ends_with(".qml") ||
         message.contains(QStringLiteral(".qml:")) ||
         message.startsWith(QStringLiteral("DelegateModel::"));
}

void record_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  auto& log = warning_log();
  QtMessageHandler previous = nullptr;
  {
    std::lock_guard lock(log.mutex);
    if (is_qml_warning(type, context, message)) {
      // A console.warn's text names no file: its source is put before it.
      const bool named = context.file == nullptr || message.contains(QLatin1String(context.file));
      const QString line = named ? message
                                 : QStringLiteral("%1:%2: %3")
                                       .arg(QString::fromUtf8(context.file))
                                       .arg(context.line)
                                       .arg(message);
      for (auto* c : log.collectors) {
        using Scope = WarningCollector::Scope;
        if (c->scope == Scope::kTest && log.expected > 0) continue;
        if (c->scope == Scope::kOutsideTests && log.test_running) continue;
        c->lines.push_back(line);
      }
    }
    previous = log.previous;
  }
  if (previous != nullptr) previous(type, context, message);
}

void attach(WarningCollector* collector) {
  auto& log = warning_log();
  std::lock_guard lock(log.mutex);
  log.collectors.push_back(collector);
  if (!log.installed) {
    log.previous = qInstallMessageHandler(record_warning);
    log.installed = true;
  }
}

void detach(WarningCollector* collector) {
  auto& log = warning_log();
  std::lock_guard lock(log.mutex);
  std::erase(log.collectors, collector);
}

std::string text_of(const WarningCollector& collector) {
  auto& log = warning_log();
  std::lock_guard lock(log.mutex);
  return collector.lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

struct QmlWarnings::Collector : WarningCollector {
  Collector() : WarningCollector(Scope::kAll) {}
};

QmlWarnings::QmlWarnings() : collector_(std::make_unique<Collector>()) { attach(collector_.get()); }

QmlWarnings::~QmlWarnings() { detach(collector_.get()); }

std::string QmlWarnings::text() const { return text_of(*collector_); }

QmlWarningsExpected::QmlWarningsExpected() {
  auto& log = warning_log();
  std::lock_guard lock(log.mutex);
  ++log.expected;
}

QmlWarningsExpected::~QmlWarningsExpected() {
  auto& log = warning_log();
  std::lock_guard lock(log.mutex);
  --log.expected;
}

namespace {

// Fails every test that wrote a QML warning, naming its warnings. The failure is added before the
// result printer's end of the test (listeners hear the end of a test in reverse order), so the
// test reads as failed everywhere.
class QmlWarningListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    current_.emplace(WarningCollector::Scope::kTest);
    attach(&*current_);
    set_test_running(true);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!current_) return;
    set_test_running(false);
    detach(&*current_);
    const std::string text = text_of(*current_);
    current_.reset();
    if (!text.empty()) ADD_FAILURE() << "QML warnings written during the test:\n" << text;
  }

 private:
  static void set_test_running(bool running) {
    auto& log = warning_log();
    std::lock_guard lock(log.mutex);
    log.test_running = running;
  }
  std::optional<WarningCollector> current_;
};

}  // namespace

int run_ui_tests(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QML warnings written outside the tests: set-up before the first, the engine's
  // destruction with the application object after the last.
  WarningCollector outside(WarningCollector::Scope::kOutsideTests);
  attach(&outside);
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QmlWarningListener);
    result = RUN_ALL_TESTS();
    halvolauncher::ui::stop_accepting_posts();
    halvolauncher::ui::drop_waiting_posts();
    keep_gl_drivers_loaded();
  }
  detach(&outside);
  if (const std::string text = text_of(outside); !text.empty()) {
    std::fprintf(stderr, "QML warnings written outside the tests:\n%s\n", text.c_str());
    result = 1;
  }
  return result;
}

ComponentHost::ComponentHost(const QString& file, const QVariantMap& props, QSizeF size)
    : window_(std::make_unique<QQuickWindow>()) {
  auto& engine = halvolauncher::ui::engine();
  const QUrl url = file.contains(QLatin1Char(':'))
                       ? QUrl(file)
                       : QUrl(QStringLiteral("qrc:/qt/qml/Halvo/") + file);
  QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
  if (component.isError()) {
    ADD_FAILURE() << component.errorString().toStdString();
    return;
  }
  QObject* obj = component.createWithInitialProperties(props);
  root_ = qobject_cast<QQuickItem*>(obj);
  if (root_ == nullptr) {
    ADD_FAILURE() << "not an item: " << file.toStdString() << " "
                  << component.errorString().toStdString();
    delete obj;
    return;
  }
  QQmlEngine::setObjectOwnership(root_, QQmlEngine::CppOwnership);
  // A free margin right and below the component: hover_away() moves the pointer there.
  window_->resize(size.toSize() + QSize(10, 10));
  root_->setParentItem(window_->contentItem());
  root_->setParent(window_.get());
  root_->setSize(size);
  window_->setColor(Qt::black);
  EXPECT_TRUE(show_and_expose(window_.get()));
  hover_away(window_.get());
  polish(window_.get());
}

ComponentHost::~ComponentHost() {
  // The window's render loop forgets the window before its items go, and Qt Quick's software
  // scene graph frees a texture whose image went with an item only at the next frame's sync: the
  // items go first, then one more frame (a grab renders even a hidden window), then the window.
  if (root_ == nullptr) return;
  delete root_;
  root_ = nullptr;
  process_events();
  window_->grabWindow();
}

QQuickItem* ComponentHost::item(const char* name) const {
  auto* found = root_ ? find_item(root_, QString::fromUtf8(name)) : nullptr;
  if (found == nullptr) ADD_FAILURE() << "no item named " << name;
  return found;
}

void ComponentHost::set(const char* property, const QVariant& value) const {
  EXPECT_TRUE(QQmlProperty::write(root_, QString::fromUtf8(property), value)) << property;
  polish(window_.get());
}

static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out, bool first) {
  if (item == nullptr || (first && !out.isEmpty())) return;
  if (item->objectName() == name) {
    out.push_back(item);
    if (first) return;
  }
  for (auto* child : item->childItems()) collect(child, name, out, first);
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> out;
  collect(root, name, out, true);
  return out.isEmpty() ? nullptr : out.front();
}

QList<QQuickItem*> find_items(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> out;
  collect(root, name, out, false);
  return out;
}

QQuickItem* find_item(QQuickWindow* window, const QString& name) {
  return find_item(window->contentItem(), name);
}

bool show_and_expose(QQuickWindow* window) {
  window->show();
  return QTest::qWaitForWindowExposed(window);
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

void process_events() {
  // Events posted while the first pass runs (a queued call posting another) run in the second.
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // A round trip to the window system (a real X server under Xvfb): the events it has sent by
  // now (configure, enter, expose) are delivered too.
  QGuiApplication::sync();
}

void polish(QQuickWindow* window_ptr, int timeout_ms) {
  // Running the events may close and delete the window.
  const QPointer<QQuickWindow> window(window_ptr);
  process_events();
  if (window == nullptr || !window->isExposed()) return;
  if (!QQuickTest::qWaitForPolish(window, timeout_ms))
    ADD_FAILURE() << "a layout pass still pending after " << timeout_ms << " ms";
  process_events();
}

void polish(int timeout_ms) {
  process_events();
  for (auto* w : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(w); quick != nullptr && quick->isExposed())
      polish(quick, timeout_ms);
}

void wait_for_frame(QQuickWindow* window, int timeout_ms) {
  // A threaded render loop emits frameSwapped on its own thread, so the call is queued to the UI
  // thread and may still run after the disconnect below: the count lives on the heap, held by
  // the connection's copy of the closure, never in this frame. That copy may go on the render
  // thread, after the last queued call ran here, through Qt's own reference count, which the
  // race detector does not see: each call releases the count, its deleter acquires it.
  std::shared_ptr<int> swapped(new int(0), [](int* n) {
    halvolauncher::base::tsan::acquire(n);
    delete n;
  });
  const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [swapped] {
    ++*swapped;
    halvolauncher::base::tsan::release(swapped.get());
  });
  window->update();
  if (!wait_until([&] { return *swapped > 0; }, timeout_ms))
    ADD_FAILURE() << "no frame swapped after " << timeout_ms << " ms";
  QObject::disconnect(connection);
}

void end_text_field_menus(QQuickWindow* window, int timeout_ms) {
  const QList<QQuickItem*> menus =
      find_items(window->contentItem(), QStringLiteral("text_field_menu_slot"));
  bool ended = false;
  for (QQuickItem* slot : menus) {
    if (!slot->property("active").toBool()) continue;
    slot->setProperty("active", false);
    ended = true;
  }
  if (!ended) return;
  // The unloaded items are deleted later, as a posted deferred delete: run it, then draw.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  process_events();
  wait_for_frame(window, timeout_ms);
}

namespace {

int g_animation_clocks = 0;

// The objects under an item: its child items and the non-item objects (Behaviors, animations,
// timers) hanging off each.
void collect_objects(QObject* object, std::vector<QObject*>& out) {
  out.push_back(object);
  for (auto* child : object->children())
    if (qobject_cast<QQuickItem*>(child) == nullptr) collect_objects(child, out);
  if (auto* item = qobject_cast<QQuickItem*>(object))
    for (auto* child : item->childItems()) collect_objects(child, out);
}

// A Behavior still moving its property towards its target, or an animation with an end still
// running (an endless one never ends, so it does not count).
bool animating(QObject* object) {
  if (object->inherits("QQuickBehavior")) {
    const auto target = object->property("targetProperty").value<QQmlProperty>();
    const QVariant to = object->property("targetValue");
    if (!target.isValid() || !to.isValid() || !object->property("enabled").toBool()) return false;
    const QVariant now = target.read();
    if (now == to) return false;
    bool a = false, b = false;
    const double x = now.toDouble(&a), y = to.toDouble(&b);
    return !(a && b && qFuzzyCompare(x + 1, y + 1));
  }
  // A view still flicking or returning into its bounds.
  if (object->inherits("QQuickFlickable")) return object->property("moving").toBool();
  if (object->inherits("QQuickAbstractAnimation")) {
    // loops: Animation.Infinite is -1
    return object->property("running").toBool() && !object->property("paused").toBool() &&
           object->property("loops").toInt() >= 0;
  }
  return false;
}

}  // namespace

void set_animation_clock_installed(bool installed) { g_animation_clocks += installed ? 1 : -1; }

namespace {
// The skip just recorded ends the running test here: Google Test takes an AssertionException
// thrown in a test as a result already reported, and runs the fixture's tear-down.
[[noreturn]] void end_skipped_test() {
  throw testing::AssertionException(
      testing::TestPartResult(testing::TestPartResult::kSkip, __FILE__, __LINE__, ""));
}
}  // namespace

void skip_unless_animations_can_be_driven() {
  if (qgetenv("QSG_RENDER_LOOP") != "threaded") return;
  [] { GTEST_SKIP() << "the threaded render loop drives the animations: no hand-driven clock"; }();
  end_skipped_test();
}

void wait_for_animations(QQuickWindow* window_ptr, int timeout_ms) {
  const QPointer<QQuickWindow> window(window_ptr);
  polish(window, timeout_ms);
  if (window == nullptr || g_animation_clocks > 0) return;
  const auto settled = [&] {
    if (window == nullptr) return true;
    std::vector<QObject*> objects;
    collect_objects(window->contentItem(), objects);
    return std::none_of(objects.begin(), objects.end(), animating);
  };
  if (!wait_until(settled, timeout_ms)) {
    std::vector<QObject*> objects;
    if (window != nullptr) collect_objects(window->contentItem(), objects);
    std::string still;
    for (auto* o : objects)
      if (animating(o)) {
        still += std::string(" ") + o->metaObject()->className();
        if (o->parent() != nullptr) still += " of " + o->parent()->objectName().toStdString();
        if (o->inherits("QQuickBehavior"))
          still +=
              " (" + o->property("targetProperty").value<QQmlProperty>().name().toStdString() +
              " at " +
              o->property("targetProperty").value<QQmlProperty>().read().toString().toStdString() +
              ", to " + o->property("targetValue").toString().toStdString() + ")";
        else
          still += " (loops " + std::to_string(o->property("loops").toInt()) + ")";
      }
    ADD_FAILURE() << "animations still running after " << timeout_ms << " ms:" << still;
  }
  // A view moved past its bounds returns into them on its own time line after the next touch,
  // seen by no property: at rest once a new frame leaves every view where it was.
  const auto positions = [&] {
    std::vector<QPointF> out;
    if (window == nullptr) return out;
    std::vector<QObject*> objects;
    collect_objects(window->contentItem(), objects);
    for (auto* o : objects)
      if (o->inherits("QQuickFlickable"))
        out.emplace_back(o->property("contentX").toDouble(), o->property("contentY").toDouble());
    return out;
  };
  QElapsedTimer clock;
  clock.start();
  for (auto before = positions(); window != nullptr && window->isExposed() && !before.empty();) {
    wait_for_frame(window, timeout_ms);
    auto after = positions();
    if (after == before) break;
    if (clock.elapsed() > timeout_ms) {
      ADD_FAILURE() << "a view still moving after " << timeout_ms << " ms";
      break;
    }
    before = std::move(after);
  }
  polish(window, timeout_ms);
}

// Delivers what the window system has sent so far (an enter or a move of the real pointer under
// Xvfb) before a synthetic pointer event, so that ours comes last.
// False when the item went away meanwhile (fails the test then).
static bool sync_window_system(QQuickItem* item) {
  const QPointer<QQuickItem> alive(item);
  QGuiApplication::sync();
  if (alive == nullptr) ADD_FAILURE() << "the item went away before the pointer reached it";
  return alive != nullptr;
}

static QPoint window_point(QQuickItem* item, QPointF at) {
  if (at.x() < 0 || at.y() < 0) at = QPointF(item->width() / 2, item->height() / 2);
  return item->mapToScene(at).toPoint();
}

void click(QQuickItem* item, QPointF at, Qt::MouseButton button) {
  // The event may destroy the item (a menu entry closing its menu): keep its window.
  if (!sync_window_system(item)) return;
  const QPointer<QQuickWindow> window(item->window());
  const auto p = window_point(item, at);
  QTest::mouseMove(window, p);
  QTest::mouseClick(window, button, Qt::NoModifier, p);
  polish(window);
}

void press(QQuickItem* item, QPointF at, Qt::MouseButton button) {
  if (!sync_window_system(item)) return;
  const QPointer<QQuickWindow> window(item->window());
  const auto p = window_point(item, at);
  QTest::mouseMove(window, p);
  QTest::mousePress(window, button, Qt::NoModifier, p);
  polish(window);
}

void release(QQuickItem* item, QPointF at, Qt::MouseButton button) {
  const QPointer<QQuickWindow> window(item->window());
  QTest::mouseRelease(window, button, Qt::NoModifier, window_point(item, at));
  polish(window);
}

void hover(QQuickItem* item, QPointF at) {
  if (!sync_window_system(item)) return;
  const QPointer<QQuickWindow> window(item->window());
  QTest::mouseMove(window, window_point(item, at));
  polish(window);
}

void hover_away(QQuickWindow* window, QPointF at) {
  QGuiApplication::sync();
  if (at.x() < 0 || at.y() < 0) at = QPointF(window->width() - 2, window->height() - 2);
  QTest::mouseMove(window, at.toPoint());
  polish(window);
}

QRectF scene_rect(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QColor color_of(const QObject* item, const char* property) {
  return QQmlProperty::read(item, QString::fromUtf8(property)).value<QColor>();
}

QString text_of(const QObject* item) { return item->property("text").toString(); }

QAccessible::Role accessible_role(QQuickItem* item) {
  auto* iface = QAccessible::queryAccessibleInterface(item);
  return iface ? iface->role() : QAccessible::NoRole;
}

QString accessible_text(QQuickItem* item, QAccessible::Text kind) {
  auto* iface = QAccessible::queryAccessibleInterface(item);
  return iface ? iface->text(kind) : QString();
}

bool is_accessible(QQuickItem* item) {
  auto* iface = QAccessible::queryAccessibleInterface(item);
  return iface != nullptr && iface->role() != QAccessible::NoRole &&
         iface->role() != QAccessible::Client && !iface->state().invisible;
}

bool grabs_are_blank() {
  return QGuiApplication::platformName() == QLatin1String("offscreen") &&
         qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("rhi");
}

QImage grab(QQuickWindow* window, const std::string& save_as) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen") && window->isVisible() &&
      window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
    [] { GTEST_SKIP() << "the threaded render loop's run reads no pixels: its grabs are blank"; }();
    end_skipped_test();
  }
  wait_for_animations(window);  // colour transitions and fades at their end
  QImage image = window->grabWindow();
  if (!save_as.empty()) {
    QDir().mkpath(QStringLiteral(HALVO_ARTIFACTS_DIR));
    const auto path = QStringLiteral(HALVO_ARTIFACTS_DIR "/") + QString::fromStdString(save_as) +
                      QStringLiteral(".png");
    // Through a temporary file renamed into place: two test programs that grab the same state
    // at once each leave a whole picture, never one written over the other.
    QSaveFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
        << path.toStdString();
  }
  return image;
}

bool flush_posts(int timeout_ms) {
  auto done = std::make_shared<bool>(false);
  halvolauncher::ui::post([done] { *done = true; });
  return wait_until([&] { return *done; }, timeout_ms);
}

void wait_for_animations(int timeout_ms) {
  process_events();
  for (auto* w : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(w); quick != nullptr && quick->isExposed())
      wait_for_animations(quick, timeout_ms);
}

void wait_for_size(QQuickWindow* window, QSize size, int timeout_ms) {
  // The window's size can change at once while its content item follows only with the resize
  // event the platform delivers later.
  const auto taken = [&] {
    const auto* content = window->contentItem();
    // A hidden window's items take its size when it shows.
    return window->size() == size && (!window->isVisible() || (content->width() == size.width() &&
                                                               content->height() == size.height()));
  };
  if (!wait_until(taken, timeout_ms))
    ADD_FAILURE() << "the window did not take the size " << size.width() << "x" << size.height();
  polish(window, timeout_ms);
}

bool flush_delayed_posts(std::chrono::milliseconds delay, int timeout_ms) {
  auto done = std::make_shared<bool>(false);
  halvolauncher::ui::post_after(delay, [done] { *done = true; });
  return wait_until([&] { return *done; }, timeout_ms);
}

bool wait_for_work(halvolauncher::core::runtime::Runtime& runtime, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const int left = std::max<int>(1, timeout_ms - static_cast<int>(clock.elapsed()));
    if (!wait_until([&] { return runtime.blocking_work_pending() == 0; }, left)) return false;
    if (!flush_posts(left)) return false;
    // A posted closure may have spawned more work.
    if (runtime.blocking_work_pending() == 0) return true;
    if (clock.elapsed() >= timeout_ms) return false;
  }
}

QColor pixel(const QImage& image, QPointF scene_point) {
  const qreal dpr = image.devicePixelRatio();
  return image.pixelColor((scene_point * dpr).toPoint());
}

}  // namespace halvotest::ui
