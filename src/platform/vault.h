#pragma once

// The OS credential vault: small named secrets kept for the current user, outside any file of ours.
// On Linux this is the Secret Service over D-Bus (gnome-keyring, KWallet) through libsecret: each
// entry is one item with the attributes "service" (the service name) and "username" (the entry
// name, such as "session:<id>"). Where no Secret Service answers, the vault is unavailable.
//
// Threads: any thread may call a vault; calls block the caller for at most the vault's time-out.
// Secrets are never logged by this layer, and error texts never contain them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace halvolauncher::platform {

class Vault {
 public:
  virtual ~Vault() = default;

  // Whether an entry of this name can be kept at all (the entry handle): false for names the
  // vault cannot store, such as names that are not UTF-8 or hold a NUL.
  virtual bool accepts(std::string_view entry) const = 0;
  // Stores the secret under the entry, replacing an older one. The error carries the vault's text.
  virtual base::Status store(std::string_view entry, std::string_view secret) = 0;
  // The entry's secret; none when the vault answered that there is no such entry; an error when
  // the vault could not be asked.
  virtual base::Result<std::optional<std::string>> read(std::string_view entry) = 0;
  // Removes the entry; removing an entry that does not exist is success.
  virtual base::Status remove(std::string_view entry) = 0;
};

// The service name under which the launcher keeps its entries.
inline constexpr std::string_view kVaultService = "halvolauncher";

// The Secret Service of the current D-Bus session. Every call gives up after `timeout` (a missing
// or hung keyring daemon, a prompt nobody answers), so start-up never hangs on it. Without a
// session bus address the calls fail at once instead of auto-launching a bus.
std::unique_ptr<Vault> make_secret_service_vault(
    std::string service = std::string(kVaultService),
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// A vault that holds nothing: every store and read fails. For systems without a credential store.
std::unique_ptr<Vault> make_unavailable_vault();

}  // namespace halvolauncher::platform
