#pragma once

// The bounds of the texts from outside that the windows show (base/text_bounds.h), as the Qt side
// names them. Pure; any thread.

#include "base/text_bounds.h"

namespace halvolauncher::ui::text_bounds {

using namespace base::text_bounds;

}  // namespace halvolauncher::ui::text_bounds
