#include "ui/window_host.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <utility>

#include "ui/engine.h"

namespace halvolauncher::ui {
namespace {

std::string describe(const QList<QQmlError>& errors) {
  QStringList lines;
  for (const auto& e : errors) lines.push_back(e.toString());
  return lines.join(QStringLiteral("; ")).toStdString();
}

}  // namespace

namespace {

// Without detection by content the reader takes the handler of the named format at once.
void by_suffix(QImageReader& reader, const QString& path) {
  reader.setFileName(path);
  reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
}

}  // namespace

QString picture_path(const QUrl& url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

QImage read_picture(const QString& path) {
  QImageReader reader;
  by_suffix(reader, path);
  return reader.read();
}

QSize picture_size(const QString& path) {
  QImageReader reader;
  by_suffix(reader, path);
  return reader.size();
}

namespace {

// An icon that decodes its picture at each request and keeps no pixels: a window's icon is read
// when the window is made (the window system keeps its own copy) and a tray's when it is set, so
// a decoded 256 x 256 picture held for the life of the program would only cost memory. The
// picture is scaled down to the size asked for, never up; every mode and state look the same.
class PictureIconEngine final : public QIconEngine {
 public:
  PictureIconEngine(QString path, QSize size) : path_(std::move(path)), size_(size) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (size_.width() <= size.width() && size_.height() <= size.height()) return size_;
    return size_.scaled(size, Qt::KeepAspectRatio);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QImage image = read_picture(path_);
    if (image.isNull()) return {};
    const QSize fit = actualSize(size, mode, state);
    if (image.size() != fit)
      image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {size_}; }
  QIconEngine* clone() const override { return new PictureIconEngine(path_, size_); }
  QString key() const override { return QStringLiteral("halvo-picture"); }
  bool isNull() override { return false; }

 private:
  QString path_;
  QSize size_;
};

}  // namespace

QIcon picture_icon(const QString& path) {
  // One icon per picture however many windows show it. Never freed: icons must not outlive the
  // application object, which ends before statics do.
  static auto* icons = new QHash<QString, QIcon>;
  if (auto found = icons->constFind(path); found != icons->constEnd()) return *found;
  // Decoded once here, so that a picture that cannot be read gives a null icon at once.
  const QImage image = read_picture(path);
  if (image.isNull()) return QIcon();
  return *icons->insert(path, QIcon(new PictureIconEngine(path, image.size())));
}

WindowHost::~WindowHost() {
  delete window_;
  // A released window not yet deleted goes before the state its bindings read.
  delete released_.data();
}

base::Status WindowHost::load(const QString& url, QObject* state) {
  if (window_ != nullptr || !url_.isEmpty())
    return base::fail("Janela já carregada.", url.toStdString());
  url_ = url;
  state_ = state;
  auto made = make_window();
  if (!made) {
    url_.clear();
    state_ = nullptr;
    return made;
  }
  released_when_hidden_ = window_->property("released_when_hidden").toBool();
  return {};
}

base::Status WindowHost::make_window() {
  const QString& url = url_;
  QObject* state = state_;
  QQmlComponent component(&engine(), QUrl(url), QQmlComponent::PreferSynchronous);
  if (component.isError())
    return base::fail("Falha ao carregar a interface da janela.", describe(component.errors()));
  QObject* root = component.createWithInitialProperties(
      {{QStringLiteral("state"), QVariant::fromValue(state)}});
  if (root == nullptr || component.isError()) {
    // A root that lacks the `state` property is created with an error recorded: drop it.
    delete root;
    return base::fail("Falha ao criar a janela.", describe(component.errors()));
  }
  auto* window = qobject_cast<QQuickWindow*>(root);
  if (window == nullptr) {
    delete root;
    return base::fail("Falha ao criar a janela.", url.toStdString() + ": the root is not a Window");
  }
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  // A window names its icon, a picture of the module, in `window_icon`.
  const QUrl icon = window->property("window_icon").toUrl();
  if (!icon.isEmpty()) window->setIcon(picture_icon(picture_path(icon)));
  window_ = window;
  return {};
}

bool WindowHost::ensure_window() {
  if (window_ != nullptr) return true;
  if (url_.isEmpty()) return false;
  // A failure leaves the window unshown, which the caller's check of is_hidden reports.
  return make_window().has_value();
}

void WindowHost::show() {
  if (!ensure_window()) return;
  // The shared engine needs a window to pace the components QML makes asynchronously (without
  // one it makes them at once): the first window shown, until it is destroyed.
  if (engine().incubationController() == nullptr)
    engine().setIncubationController(window_->incubationController());
  mark_shown();
  window_->show();
}

void WindowHost::mark_shown() {
  static constexpr char kShownOnce[] = "shown_once";
  if (window_->metaObject()->indexOfProperty(kShownOnce) >= 0 &&
      !window_->property(kShownOnce).toBool())
    window_->setProperty(kShownOnce, true);
}

void WindowHost::hide() {
  if (window_ == nullptr) return;
  window_->hide();
  if (!released_when_hidden_) return;
  QQuickWindow* released = std::exchange(window_, nullptr);
  // The one released before, hidden since, goes now.
  delete released_.data();
  released_ = released;
  // The engine paces its asynchronous components with the first window shown: never with one
  // that is going away.
  if (engine().incubationController() != nullptr &&
      engine().incubationController() == released->incubationController())
    engine().setIncubationController(nullptr);
  // Later: the hide may come from a handler of the window's own items.
  released->deleteLater();
}

bool WindowHost::is_hidden() const { return window_ == nullptr || !window_->isVisible(); }

void WindowHost::restore() {
  if (!ensure_window()) return;
  if (window_->isVisible() && (window_->windowStates() & Qt::WindowMinimized))
    window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  mark_shown();
  window_->show();
}

}  // namespace halvolauncher::ui
