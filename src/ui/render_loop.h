#pragma once

// The scene graph's render loop for the machine's OpenGL driver.
//
// Mesa's software rasterisers (llvmpipe, softpipe, swrast: what a virtual machine or a remote
// desktop gives) can crash inside the driver, in a window's end of frame, when two windows' render
// threads (Qt's threaded loop, its default there) end their frames at the same time, as when the
// friends window opens or closes over the main window. On such a renderer every window draws on
// the UI thread instead (the basic render loop), one after the other. That loop draws all windows
// with one OpenGL context, which only windows of its own pixel format take: with the basic loop
// (chosen here or in the environment) every window asks for an alpha channel, as the translucent
// ones do, so that every window draws. A loop chosen in the environment (QSG_RENDER_LOOP) stands,
// and so does a scene graph that does not draw with OpenGL.

#include <string_view>

namespace halvolauncher::ui {

// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool software_renderer(std::string_view renderer);

// Reads the OpenGL renderer with a context of its own and, for a software rasteriser, makes the
// basic render loop the windows' loop; with the basic loop, chosen here or in the environment,
// every window asks for an alpha channel. Call once the application object exists and before the
// first Qt Quick window is made. True when it chose the basic loop. UI thread only.
bool choose_render_loop();

}  // namespace halvolauncher::ui
