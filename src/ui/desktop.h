#pragma once

// Opening an address on the desktop: a web address in the default browser, a local folder in the
// file manager. Qt hands it to xdg-open or a browser it finds; what is missing when that fails is
// told in the log. Showing that failure to the user is notices::open_url. UI thread only.

#include <optional>
#include <string>
#include <string_view>

namespace halvolauncher::ui {

// Whether open_url opens the address: https; plain http only to a loopback host; a file URL only
// of a local folder.
bool is_openable_url(std::string_view url);

// What open_url did with an address.
struct UrlOpening {
  bool opened = false;  // handed over to the desktop
  // Set when the desktop could not open an address it may open: the address as logs and notices
  // show it (a sign-in code in it left out).
  std::optional<std::string> not_opened;
};

// Hands the address to the desktop when is_openable_url allows it (a refused address is logged).
// When the desktop cannot open it (no program for it, e.g. no xdg-open), logs why.
UrlOpening open_url(const std::string& url);

}  // namespace halvolauncher::ui
