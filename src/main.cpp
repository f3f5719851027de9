#include <QApplication>

#include <string>

#include "core/logging.h"
#include "platform/qt/quit_signals.h"
#include "ui/post.h"
#include "version.h"

namespace logging = halvolauncher::core::logging;
namespace platform_qt = halvolauncher::platform::qt;

int main(int argc, char** argv) {
  auto log_guard = logging::init();
  platform_qt::catch_termination_signals();
  HLOG_INFO("halvolauncher", std::string("Starting HalvoLauncher v") + halvolauncher::kVersion);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform_qt::quit_on_termination_signals();

  const int rc = QApplication::exec();
  halvolauncher::ui::stop_accepting_posts();
  HLOG_INFO("halvolauncher", "Event loop stopped; shutting down HalvoLauncher");
  return rc;
}
