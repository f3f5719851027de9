// A test driver for the real launcher binary, loaded into it through Qt's generic-plugin hook
// (QT_QPA_GENERIC_PLUGINS=halvotestdriver with this folder's build output on QT_PLUGIN_PATH).
// The launcher's own code is unchanged: the driver acts as the user's mouse and keyboard on the
// windows it shows. It polls the folder named by HALVO_TEST_DRIVER_DIR for "request-<n>.json"
// ({"op": ..., "item": ..., "text": ...}) and answers with "reply-<n>.json" ({"ok": ..., "value":
// ..., "error": ...}); both files are written whole and renamed into place. An item is named by
// its object name, or by a path "outer/inner" of object names (the inner item inside the outer).
// The driver takes the https and http addresses the launcher asks the desktop to open, so that no
// browser starts, and keeps them for the "opened" request.
//   visible  item        whether an item of that name is shown in a shown window (the
//                         delegates a view keeps pooled for reuse are not shown)
//   text     item        the item's "text" property
//   click    item        a left click at the item's centre (its window activated first)
//   right_click item     the same with the right button
//   grab     title path  the shown window of that title as its scene graph draws it, saved as a
//                         PNG file at `path` (a reference for what the X server should show)
//   type     item text   a click on the item, select-all, then the text (Latin-1) key by key
//   scroll_to item       scrolls every flickable holding the item until the item is in its view
//   windows              the titles of the shown windows, one per line
//   opened               the addresses the launcher asked to open, oldest first, one per line
//   focus                the active window's title and the names of the item holding the keyboard
//                         and of its ancestors (for failure messages)
// At its end (the application object's, before the X connection closes) it keeps the loaded GL
// drivers mapped, so that the leak check at the launcher's exit still knows their blocks.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "support/gl_drivers.h"

namespace {

// The item view (ListView, GridView, PathView's kin) whose content item holds the item, if any.
QQuickItem* view_of(QQuickItem* item) {
  QQuickItem* content = item->parentItem();
  if (content == nullptr) return nullptr;
  QQuickItem* view = content->parentItem();
  if (view == nullptr || !view->inherits("QQuickItemView")) return nullptr;
  return view->property("contentItem").value<QQuickItem*>() == content ? view : nullptr;
}

// The view's attached-object factory (ListView.view, GridView.view), found by the view's type.
QQmlAttachedPropertiesFunc attached_factory(const QObject* view) {
  for (const QMetaObject* m = view->metaObject(); m != nullptr; m = m->superClass())
    if (auto f = qmlAttachedPropertiesFunction(const_cast<QObject*>(view), m)) return f;
  return nullptr;
}

// Whether a child of an item view's content is a delegate the view no longer shows: a view
// that reuses its delegates keeps the released ones in a pool, still "visible" to Qt but culled
// from the scene, holding the data of the row they last showed. A delegate carries the view's
// attached object; a shown one is the view's item at some index.
bool released_delegate(QQuickItem* item) {
  QQuickItem* view = view_of(item);
  if (view == nullptr) return false;
  const auto factory = attached_factory(view);
  if (factory == nullptr || qmlAttachedPropertiesObject(item, factory, false) == nullptr)
    return false;
  for (const char* edge : {"headerItem", "footerItem", "highlightItem"})
    if (view->property(edge).value<QQuickItem*>() == item) return false;
  const int count = view->property("count").toInt();
  for (int i = 0; i < count; ++i) {
    QQuickItem* shown = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, shown), Q_ARG(int, i));
    if (shown == item) return false;
  }
  return true;
}

QQuickItem* find_in(QQuickItem* item, const QString& name) {
  if (item == nullptr || !item->isVisible() || released_delegate(item)) return nullptr;
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems())
    if (auto* found = find_in(child, name)) return found;
  return nullptr;
}

// The item at the end of the path: each name is looked up inside the item the previous one found.
QQuickItem* find_path(QQuickItem* item, const QStringList& path) {
  for (const QString& name : path)
    if ((item = find_in(item, name)) == nullptr) return nullptr;
  return item;
}

QQuickItem* find_shown(const QString& name) {
  const QStringList path = name.split(QLatin1Char('/'));
  for (auto* window : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick == nullptr || !quick->isVisible()) continue;
    if (auto* found = find_path(quick->contentItem(), path)) return found;
  }
  return nullptr;
}

// Moves each enclosing flickable's content the least distance that brings the item into its view,
// as the user's wheel would; the innermost first, so an outer one sees the inner one's result.
void scroll_into_view(QQuickItem* item) {
  for (QQuickItem* view = item->parentItem(); view != nullptr; view = view->parentItem()) {
    if (!view->inherits("QQuickFlickable")) continue;
    const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    const auto shift = [](qreal low, qreal high, qreal size) -> qreal {
      if (low < 0) return low;
      if (high > size) return std::min(high - size, low);
      return 0;
    };
    const qreal dy = shift(r.top(), r.bottom(), view->height());
    const qreal dx = shift(r.left(), r.right(), view->width());
    if (dy != 0) view->setProperty("contentY", view->property("contentY").toReal() + dy);
    if (dx != 0) view->setProperty("contentX", view->property("contentX").toReal() + dx);
  }
}

class Driver : public QObject {
  Q_OBJECT
 public:
  explicit Driver(QString dir) : dir_(std::move(dir)) {
    connect(&poll_, &QTimer::timeout, this, &Driver::poll);
    poll_.start(20);
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open_url");
  }
  ~Driver() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    halvotest::keep_gl_drivers_loaded();
  }

 public slots:
  void open_url(const QUrl& url) { opened_ << url.toString(QUrl::FullyEncoded); }

 private:
  static constexpr const char* kSchemes[] = {"https", "http"};

  void poll() {
    const QString request = dir_ + QStringLiteral("/request-%1.json").arg(next_);
    QFile file(request);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject r = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QFile::remove(request);
    const QJsonObject answer = run(r);
    const QString reply = dir_ + QStringLiteral("/reply-%1.json").arg(next_);
    QFile out(reply + QStringLiteral(".part"));
    if (out.open(QIODevice::WriteOnly)) {
      out.write(QJsonDocument(answer).toJson(QJsonDocument::Compact));
      out.close();
      QFile::rename(reply + QStringLiteral(".part"), reply);
    }
    ++next_;
  }

  static QJsonObject fail(const QString& error) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
  }

  QJsonObject run(const QJsonObject& r) const {
    const QString op = r.value(QStringLiteral("op")).toString();
    const QString name = r.value(QStringLiteral("item")).toString();
    if (op == QStringLiteral("opened"))
      return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), opened_.join('\n')}};
    if (op == QStringLiteral("windows")) {
      QStringList titles;
      for (auto* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) titles << window->title();
      return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), titles.join('\n')}};
    }
    if (op == QStringLiteral("focus")) {
      QWindow* active = QGuiApplication::focusWindow();
      QString value = active != nullptr ? active->title() : QStringLiteral("(no active window)");
      if (auto* quick = qobject_cast<QQuickWindow*>(active)) {
        QStringList chain;
        for (QQuickItem* i = quick->activeFocusItem(); i != nullptr; i = i->parentItem())
          if (!i->objectName().isEmpty()) chain << i->objectName();
        value += QStringLiteral(": ") + (chain.isEmpty() ? QStringLiteral("-") : chain.join('<'));
      }
      return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}};
    }
    if (op == QStringLiteral("grab")) {
      // What the scene graph draws for the shown window of that title, as a PNG file.
      for (auto* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick == nullptr || !quick->isVisible() || quick->title() != name) continue;
        const QImage image = quick->grabWindow();
        if (image.isNull() || !image.save(r.value(QStringLiteral("text")).toString(), "PNG"))
          return fail(QStringLiteral("no frame grabbed"));
        return {{QStringLiteral("ok"), true}};
      }
      return fail(QStringLiteral("no shown window titled ") + name);
    }
    auto* item = find_shown(name);
    if (op == QStringLiteral("visible"))
      return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), item != nullptr}};
    if (item == nullptr) return fail(QStringLiteral("no shown item named ") + name);
    if (op == QStringLiteral("text"))
      return {{QStringLiteral("ok"), true},
              {QStringLiteral("value"), item->property("text").toString()}};
    if (op == QStringLiteral("scroll_to")) {
      scroll_into_view(item);
      return {{QStringLiteral("ok"), true}};
    }
    auto* window = item->window();
    // A user's click activates the window it lands on (a closed popup window may hold the
    // activation), and only the active window's items take the keyboard.
    if ((op == QStringLiteral("click") || op == QStringLiteral("right_click") ||
         op == QStringLiteral("type")) &&
        !window->isActive()) {
      window->requestActivate();
      if (!QTest::qWaitForWindowActive(window)) return fail(QStringLiteral("window not activated"));
    }
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (op == QStringLiteral("click")) {
      QTest::mouseClick(window, Qt::LeftButton, {}, centre);
      return {{QStringLiteral("ok"), true}};
    }
    if (op == QStringLiteral("right_click")) {
      QTest::mouseClick(window, Qt::RightButton, {}, centre);
      return {{QStringLiteral("ok"), true}};
    }
    if (op == QStringLiteral("type")) {
      QTest::mouseClick(window, Qt::LeftButton, {}, centre);
      QTest::keySequence(window, QKeySequence::SelectAll);
      for (const QChar c : r.value(QStringLiteral("text")).toString())
        QTest::keyClick(window, c.toLatin1());
      return {{QStringLiteral("ok"), true}};
    }
    return fail(QStringLiteral("unknown operation ") + op);
  }

  QString dir_;
  QTimer poll_;
  int next_ = 1;
  QStringList opened_;
};

class DriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    const QString dir = qEnvironmentVariable("HALVO_TEST_DRIVER_DIR");
    if (key.compare(QStringLiteral("halvotestdriver"), Qt::CaseInsensitive) != 0 || dir.isEmpty())
      return nullptr;
    return new Driver(dir);
  }
};

}  // namespace

#include "window_driver_plugin.moc"
