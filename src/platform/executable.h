#pragma once

// The launcher's own executable: where the running program lives, which file stands for it
// (the AppImage it runs from, when it really runs from one), and starting it again.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"

namespace halvolauncher::platform::executable {

// The installed executable's file name on this platform.
inline constexpr const char* kFileName = "halvolauncher";

// The path of the running executable (/proc/self/exe).
base::Result<std::filesystem::path> running();

// The file that represents the launcher: $APPIMAGE when this process really runs from that
// AppImage (the variable names an existing regular file and the running executable lies inside
// the image's mount, $APPDIR), else running(). A stale or inherited APPIMAGE is ignored.
base::Result<std::filesystem::path> launcher();

// The APPIMAGE decision alone, for tests: the AppImage path when honoured.
std::optional<std::filesystem::path> honoured_appimage();

// Starts `program` with `args` (argv[0] is the program path), inheriting the environment,
// working folder and standard streams; not waited for. Returns the child's process id.
// An executable that cannot be started is an error.
base::Result<int> start_detached(const std::filesystem::path& program,
                                 std::span<const std::string> args);

}  // namespace halvolauncher::platform::executable
