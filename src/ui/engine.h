#pragma once

// The one QML engine that every window of the launcher is loaded into.
//
// engine() creates it on first use (the Qt application object must exist); it imports the
// launcher's own QML module "Halvo", compiled into the binary, and is destroyed with the
// application object. Creating it also stops the application from quitting when its last window
// closes: closing a window through the window manager only hides it, and gives the standard
// widgets of every window a dark palette instead of the system's scheme; entries of the effects'
// shader cache that a cut write left damaged are removed first (ui/effect_shaders.h). UI thread
// only.

class QQmlEngine;

namespace halvolauncher::ui {

QQmlEngine& engine();

}  // namespace halvolauncher::ui
