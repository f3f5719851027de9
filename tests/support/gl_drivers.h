#pragma once

// Mesa unloads its DRI driver (swrast_dri.so under Xvfb) when the application closes its X
// connection, before the leak check at exit runs: that check then sees the driver's one-time
// allocations as unknown code and no longer finds the driver's globals that still point at them.
// Opened once more and marked never to be unloaded, each loaded driver stays mapped until the
// process ends. Call before the application object goes (a test program's end, the launcher's
// window driver's end).

namespace halvotest {

void keep_gl_drivers_loaded();

}  // namespace halvotest
