#include "ui/render_loop.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/logging/logging.h"

namespace halvolauncher::ui {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::ui"};

// The renderer of a context made for the question alone; empty when no OpenGL context can be
// made (a platform without OpenGL, no display).
std::string opengl_renderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return {};
  const auto* name = context.functions()->glGetString(GL_RENDERER);
  // The driver's text, cut to a log line's share.
  constexpr std::size_t kLongest = 160;
  std::string renderer = name != nullptr ? reinterpret_cast<const char*>(name) : "";
  context.doneCurrent();
  if (renderer.size() > kLongest) renderer.resize(kLongest);
  return renderer;
}

}  // namespace

bool software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                                "software rasterizer"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

namespace {

// The basic loop draws every window with one OpenGL context, made for the first window it draws.
// On GLX a context made current on a window of another pixel format fails, and the loop then
// skips that window's frames without a word: after a translucent window (the login window, a
// toast) an opaque one never draws, and the other way round. With an alpha channel asked for
// every window, every window has the one format the shared context was made for. An opaque
// window still covers its area: its clear colour is opaque.
void one_format_for_every_window() { QQuickWindow::setDefaultAlphaBuffer(true); }

}  // namespace

bool choose_render_loop() {
  if (!qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) {
    if (qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("basic"))
      one_format_for_every_window();
    return false;
  }
  // Headless platforms draw without a driver of the machine's.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  // The software backend draws without OpenGL: no context is made (it would load the driver).
  const QString backend = QQuickWindow::sceneGraphBackend().isEmpty()
                              ? qEnvironmentVariable("QT_QUICK_BACKEND")
                              : QQuickWindow::sceneGraphBackend();
  if (backend == QLatin1String("software")) return false;
  if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
  const std::string renderer = opengl_renderer();
  if (!software_renderer(renderer)) return false;
  // Read when the first window is made.
  qputenv("QSG_RENDER_LOOP", QByteArrayLiteral("basic"));
  one_format_for_every_window();
  kLogger.info("Software OpenGL renderer: the windows draw on the UI thread (basic render loop)",
               {{"renderer", renderer}});
  return true;
}

}  // namespace halvolauncher::ui
