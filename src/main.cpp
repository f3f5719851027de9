#include <QApplication>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/installer/self_install.h"
#include "core/instance/instance_pipe.h"
#include "core/logging.h"
#include "core/updater.h"
#include "platform/qt/quit_signals.h"
#include "ui/post.h"
#include "version.h"

namespace logging = halvolauncher::core::logging;
namespace installer = halvolauncher::core::installer;
namespace instance = halvolauncher::core::instance;
namespace updater = halvolauncher::core::updater;
namespace platform_qt = halvolauncher::platform::qt;

int main(int argc, char** argv) {
  auto log_guard = logging::init();
  platform_qt::catch_termination_signals();
  HLOG_INFO("halvolauncher", std::string("Starting HalvoLauncher v") + halvolauncher::kVersion);

  const std::vector<std::string> args(argv, argv + argc);
  if (std::ranges::find(args, "--apply-installer-options") != args.end()) {
    if (auto applied = installer::apply_installer_options(args); !applied)
      HLOG_ERROR("halvolauncher", "Failed to apply installer options: " + applied.error().chain());
    return 0;
  }
  updater::remove_previous_executable();
  if (!instance::acquire(args)) {
    HLOG_WARN("halvolauncher", "Another instance of HalvoLauncher is already running. Notified and exiting gracefully.");
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform_qt::quit_on_termination_signals();

  // The instance-command thread; the window restore is plugged into its handlers by the
  // main-window wiring.
  if (auto listener = instance::take_listener()) {
    std::thread([l = std::move(*listener)]() mutable { instance::serve_commands(l, {}); }).detach();
  }

  const int rc = QApplication::exec();
  halvolauncher::ui::stop_accepting_posts();
  HLOG_INFO("halvolauncher", "Event loop stopped; shutting down HalvoLauncher");
  return rc;
}
