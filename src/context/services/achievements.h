#pragma once

// The achievements panel of the library page. UI thread.

#include <memory>

#include "context/app_state.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class AchievementsService {
 public:
  virtual ~AchievementsService() = default;
  // Reload the selected game's achievements into the main window.
  virtual void reload_achievements(const SharedAppState& state, ui::Weak<ui::MainWindow> main) = 0;
};

// The stand-in a context holds until start-up wires the achievements in (its member logs once
// that it ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<AchievementsService> unwired_achievements();
bool is_unwired(const AchievementsService& service);

}  // namespace halvolauncher
