#pragma once

// The shader cache of Qt's graphical effects: Qt5Compat.GraphicalEffects builds the shaders of a
// blur or a drop shadow on first use and keeps them as files under the application's cache
// folder ("_qt_QGfxShaderBuilder_<Qt version>/<hash>.qsb"). Qt loads an entry it finds without
// checking it, and never builds it again: one left half-written (the launcher killed, or the disk
// full, while Qt wrote it) fails to load at every start, and the menus lose their shadows.
//
// drop_damaged_effect_shaders() removes every entry of that cache whose data does not unpack
// (empty, cut short, garbled), so that Qt builds it again when an effect needs it. It reads
// only regular files of at most 4 MiB that unpack to at most 32 MiB (a larger one is no entry
// of Qt's and goes too). Called
// before the QML engine is made (ui/engine.h); the application object must exist. UI thread.

namespace halvolauncher::ui {

void drop_damaged_effect_shaders();

}  // namespace halvolauncher::ui
