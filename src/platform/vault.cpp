/*
 * Keeps secrets in the desktop's Secret Service through libsecret's blocking calls, and offers a
 * second vault whose operations fail for systems without one. Each operation of the real vault
 * first checks the entry name and that a session bus is known, then starts a Deadline whose
 * cancellable is handed to the libsecret call. A watchdog thread cancels that call when the time
 * runs out, and take_error turns the outcome into the message returned. Items are found by the
 * pair of service and entry name.
 */
#include "platform/vault.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>
#include <sys/stat.h>

#include "base/text.h"

namespace halvolauncher::platform {
namespace {

using namespace std::string_literals;

// Items are matched on their attributes only, so entries written by other tools with the same
// two attributes (secret-tool, an earlier build) are found too.
const SecretSchema kSchema = {"org.halvo.Launcher.Credential",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SecretSchemaAttributeType(0)},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Texts the Secret Service carries: well-formed UTF-8 without NUL bytes.
bool valid_utf8(std::string_view s) {
  // The libsecret calls take C strings, so a NUL inside the text would cut it short there.
  return base::text::is_valid_utf8(s) && s.find('\0') == std::string_view::npos;
}

// A session bus is reachable by address: the environment's, or the per-user socket that
// systemd-style sessions provide. Without either we do not let GLib auto-launch a new bus.
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A variable that is set but empty counts as unset, here and below.
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Cancels its GCancellable when the time-out passes before the call finished.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
    // The thread starts in the constructor body, when the mutex, condition variable and flag
    // already exist. It holds this, so the object must stay where it is, hence no copying.
    watchdog_ = std::thread([this, timeout] {
      std::unique_lock lock(mutex_);
      // The predicate ignores spurious wake-ups and also notices a done_ set before the wait
      // began. The result is false only when time ran out with the call still unfinished.
      if (!cv_.wait_for(lock, timeout, [this] { return done_; }))
        g_cancellable_cancel(cancellable_);
    });
  }
  ~Deadline() {
    {
      // Setting the flag under the mutex keeps the change from falling between the watchdog's
      // check and its sleep, where the notification would be lost.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    // Join before the unref: until the thread has ended it may still be cancelling the object.
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watchdog_;
};

// Takes ownership of error, which may be null, and frees it after copying the message. A timeout
// wins over GLib's own text, which would speak only of a cancelled operation.
std::string take_error(GError* error, bool timed_out) {
  std::string text = timed_out ? "no answer from the Secret Service in time"s
                     : error   ? std::string(error->message)
                               : "Secret Service call failed"s;
  if (error) g_error_free(error);
  return text;
}

// Holds no connection or secret between calls, only the service name and the timeout, which
// applies to each operation anew.
class SecretServiceVault final : public Vault {
 public:
  SecretServiceVault(std::string service, std::chrono::milliseconds timeout)
      : service_(std::move(service)), timeout_(timeout) {}

  // The service name is checked here and not on construction, so a vault made with an unusable one
  // refuses every entry.
  bool accepts(std::string_view entry) const override {
    return !entry.empty() && valid_utf8(entry) && valid_utf8(service_);
  }

  base::Status store(std::string_view entry, std::string_view secret) override {
    if (!accepts(entry)) return base::fail("entry name not accepted by the Secret Service");
    if (!valid_utf8(secret)) return base::fail("secret is not valid UTF-8 text");
    if (!session_bus_known()) return base::fail("no D-Bus session bus");
    std::string name(entry), value(secret);
    // The label is only what a keyring program displays: entry "token" of service "app" shows as
    // "token.app". Lookups go by the attributes passed below.
    std::string label = name + "." + service_;
    Deadline deadline(timeout_);
    GError* error = nullptr;
    // The attribute names and values form a variable argument list that must end in nullptr. An
    // item with the same attributes is replaced.
    gboolean ok = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             value.c_str(), deadline.get(), &error, "service",
                                             service_.c_str(), "username", name.c_str(), nullptr);
    // The cancellable is queried while deadline still lives; its destructor runs after the message
    // is built.
    if (!ok) return base::fail(take_error(error, g_cancellable_is_cancelled(deadline.get())));
    if (error) g_error_free(error);
    return {};
  }

  base::Result<std::optional<std::string>> read(std::string_view entry) override {
    if (!accepts(entry)) return base::fail("entry name not accepted by the Secret Service");
    if (!session_bus_known()) return base::fail("no D-Bus session bus");
    std::string name(entry);
    Deadline deadline(timeout_);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(&kSchema, deadline.get(), &error, "service", service_.c_str(),
                                    "username", name.c_str(), nullptr);
    // A null secret alone does not mean failure, so the error is tested first.
    if (error) {
      if (secret) secret_password_free(secret);
      return base::fail(take_error(error, g_cancellable_is_cancelled(deadline.get())));
    }
    // No error and no secret: the entry does not exist, reported as success with an empty
    // optional.
    if (!secret) return std::optional<std::string>();
    // Copied before the next line releases libsecret's buffer.
    std::optional<std::string> value(std::in_place, secret);
    secret_password_free(secret);
    return value;
  }

  base::Status remove(std::string_view entry) override {
    if (!accepts(entry)) return base::fail("entry name not accepted by the Secret Service");
    if (!session_bus_known()) return base::fail("no D-Bus session bus");
    std::string name(entry);
    Deadline deadline(timeout_);
    GError* error = nullptr;
    // The returned flag is not used: it is also false when nothing matched, so removing an absent
    // entry succeeds and only a set error counts as failure.
    secret_password_clear_sync(&kSchema, deadline.get(), &error, "service", service_.c_str(),
                               "username", name.c_str(), nullptr);
    if (error) return base::fail(take_error(error, g_cancellable_is_cancelled(deadline.get())));
    return {};
  }

 private:
  std::string service_;
  std::chrono::milliseconds timeout_;
};

// Stands in where there is no vault. It accepts any name, so callers learn of the absence from the
// failing operation and not from a rejected name.
class UnavailableVault final : public Vault {
 public:
  bool accepts(std::string_view) const override { return true; }
  base::Status store(std::string_view, std::string_view) override {
    return base::fail("no credential vault on this system");
  }
  base::Result<std::optional<std::string>> read(std::string_view) override {
    return base::fail("no credential vault on this system");
  }
  base::Status remove(std::string_view) override {
    return base::fail("no credential vault on this system");
  }
};

}  // namespace

std::unique_ptr<Vault> make_secret_service_vault(std::string service,
                                                 std::chrono::milliseconds timeout) {
  return std::make_unique<SecretServiceVault>(std::move(service), timeout);
}

std::unique_ptr<Vault> make_unavailable_vault() { return std::make_unique<UnavailableVault>(); }

}  // namespace halvolauncher::platform
