/*
 * Takes the overlay host from its environment variables to its exit code. Helper threads accept
 * the game, collect SDK events and watch for a termination request; they meet the caller's thread
 * in one Startup record, where the first outcome decided wins and wakes it. Only an accepted hello
 * leads on to the Qt application and the Host. SDK events that came earlier are replayed to the
 * Host, and later ones are posted to the UI thread. Once the helper threads have been started,
 * every return stops, wakes and joins them.
 */
#include "overlay_host/overlay_host.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "base/env.h"
#include "core/logging/logging.h"
#include "halvo_sdk/client.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/host.h"
#include "overlay_host/link.h"
#include "platform/local_socket.h"
#include "platform/qt/quit_signals.h"
#include "platform/socket_stream.h"
#include "platform/thread_name.h"
#include "ui/post.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace ov = halvo_sdk::overlay;

// ---- before the UI exists: the game's hello --------------------------------------------------

enum class Outcome { none, hello, refused, rejected, terminated, timeout };

// Shared by run() and its helper threads, each of which holds a shared_ptr to it. The mutex guards
// the plain fields; `stopping` is atomic so that the loops can test it without the lock.
struct Startup {
  std::mutex mutex;
  std::condition_variable changed;
  Outcome outcome = Outcome::none;
  // Set when run() ends: the helper threads return.
  std::atomic<bool> stopping{false};
  // The game's connection from its accept on; the host's link once its hello is accepted.
  std::shared_ptr<platform::Stream> stream;
  double scale = 1.0;
  // The launcher's events until the UI thread takes them over.
  std::vector<halvo_sdk::SdkEvent> early_events;
  // Both functions stay empty until the Host exists. Until then events gather in early_events and
  // a rejection becomes the startup's outcome.
  std::function<void(halvo_sdk::SdkEvent)> deliver;
  std::function<void()> on_rejected;

  // Records an outcome only if none is set yet and tells whether it did. If a termination request
  // is recorded first, a hello accepted a moment later gets false and changes nothing.
  bool decide(Outcome o) {
    {
      std::lock_guard lock(mutex);
      if (outcome != Outcome::none) return false;
      outcome = o;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    changed.notify_all();
    return true;
  }
};

// Why a first message is no acceptable hello; empty when it is one (its scale then set).
std::string hello_fault(const base::Result<std::optional<halvo_sdk::LinkMessage>>& first,
                        const std::string& token, double& scale) {
  // Two layers are checked: an error means that the read failed or broke the link's rules, an
  // empty optional that the link ended cleanly.
  if (!first) return first.error().chain();
  if (!*first) return "the link closed before its hello";
  const auto* json = std::get_if<halvo_sdk::LinkJson>(&**first);
  if (json == nullptr) return "the first message is not a hello";
  auto message = halvo_sdk::read_game_message(json->text);
  if (!message) return message.error().chain();
  const auto* hello = std::get_if<ov::Hello>(&*message);
  if (hello == nullptr) return "the first message is not a hello";
  if (!halvo_sdk::same_secret(hello->token, token)) return "wrong token";
  // Written only after the token has matched, so a refused hello leaves the caller's value as it
  // was.
  scale = hello->scale;
  return {};
}

// Failed accepts are logged and tried again, but the first accepted connection is also the last:
// the thread returns whatever comes of its hello. Returning without an outcome leaves run() to
// reach its own deadline and report the timeout.
void accept_game(const std::shared_ptr<Startup>& startup,
                 const std::shared_ptr<platform::local_socket::Listener>& listener,
                 const std::string& token, std::chrono::steady_clock::time_point deadline) {
  platform::set_current_thread_name("overlay-accept");
  while (true) {
    auto accepted = listener->accept();
    if (!accepted) {
      if (listener->is_shut_down()) return;
      kLogger.warn("Overlay link connection dropped", {{"error", accepted.error().chain()}});
      continue;
    }
    auto stream = std::make_shared<platform::Stream>(std::move(*accepted));
    {
      // Published before the hello is read, so that the end of run() can shut the stream down and
      // wake that read.
      std::lock_guard lock(startup->mutex);
      startup->stream = stream;
    }
    // Rounded up, so that 0.4 ms left gives a timeout of 1 ms; cutting it off would give 0 and end
    // the attempt before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    (void)stream->set_receive_timeout(left);
    auto reader = link_reader(stream);
    double scale = 1.0;
    const std::string fault = hello_fault(read_message(reader), token, scale);
    if (!fault.empty()) {
      // A game that stayed silent to the end is the time limit's case, not a refusal.
      if (std::chrono::steady_clock::now() >= deadline) return;
      kLogger.error(std::string(kHelloRefusedLog) + fault);
      stream->shutdown();
      startup->decide(Outcome::refused);
      return;
    }
    (void)stream->set_receive_timeout(std::chrono::milliseconds(0));
    {
      // The scale is stored before the outcome is decided, since run() reads it as soon as the
      // outcome wakes it.
      std::lock_guard lock(startup->mutex);
      startup->scale = scale;
    }
    startup->decide(Outcome::hello);
    return;
  }
}

// Hands every SDK event on: kept until the UI thread exists, then posted to it.
void pump_sdk_events(const std::shared_ptr<Startup>& startup, halvo_sdk::SdkClient client) {
  platform::set_current_thread_name("overlay-sdk");
  // With no events arriving, the 200 ms wait below bounds how long a stop goes unnoticed.
  while (!startup->stopping) {
    auto event = halvo_sdk::wait_event(client, std::chrono::milliseconds(200));
    if (!event) continue;
    if (const auto* rejected = std::get_if<halvo_sdk::SdkEvent::Rejected>(&event->value)) {
      kLogger.info(kSdkRejectedLog, {{"reason", rejected->reason}});
      std::function<void()> on_rejected;
      {
        // Copied under the lock and called after its release: decide() takes the same mutex, which
        // one thread cannot lock twice.
        std::lock_guard lock(startup->mutex);
        on_rejected = startup->on_rejected;
      }
      if (on_rejected)
        on_rejected();
      else
        startup->decide(Outcome::rejected);
      return;
    }
    // The choice between delivering and keeping is made under the lock that run() holds while it
    // switches from one to the other, so an event is either in the list run() takes or handed to
    // `deliver`.
    std::lock_guard lock(startup->mutex);
    if (startup->deliver)
      startup->deliver(std::move(*event));
    else
      startup->early_events.push_back(std::move(*event));
  }
}
}  // namespace

base::Result<std::optional<halvo_sdk::LinkMessage>> read_message(halvo_sdk::LinkReader& reader) {
  return reader.next();
}

int run() {
  const auto ui_endpoint = base::env::text("HALVO_UI_ENDPOINT");
  const auto ui_token = base::env::text("HALVO_UI_TOKEN");
  if (!ui_endpoint || ui_endpoint->empty() || !ui_token || ui_token->empty()) {
    kLogger.error("Overlay UI host cannot start: HALVO_UI_ENDPOINT or HALVO_UI_TOKEN is missing");
    return 1;
  }
  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    kLogger.error("Overlay UI host cannot start: no SDK endpoint or token in the environment");
    return 1;
  }
  auto created = platform::local_socket::Listener::create(*ui_endpoint);
  if (!created) {
    kLogger.error("Overlay UI host cannot listen on its endpoint",
                  {{"endpoint", *ui_endpoint}, {"error", created.error().chain()}});
    return 1;
  }
  auto listener = std::make_shared<platform::local_socket::Listener>(std::move(*created));
  kLogger.info(kListeningLog, {{"endpoint", *ui_endpoint}});

  // One fixed point in time, shared by the accept thread, the termination watch and the wait
  // below, so their waits do not add up.
  const auto deadline = std::chrono::steady_clock::now() + kHelloTimeout;
  auto startup = std::make_shared<Startup>();
  // The helper threads end before run() returns, so none outlives the process's last steps.
  struct Helpers {
    std::shared_ptr<Startup> startup;
    std::shared_ptr<platform::local_socket::Listener> listener;
    std::vector<std::thread> threads;
    // The flag ends the loops, the listener's shutdown ends a blocked accept, and only then are
    // the threads joined. `helpers` is declared before the application and the Host, so it is
    // destroyed after them: the SDK thread can still be running when both are gone.
    ~Helpers() {
      startup->stopping = true;
      listener->shutdown();
      // Wakes a hello still being read.
      std::shared_ptr<platform::Stream> stream;
      {
        std::lock_guard lock(startup->mutex);
        stream = startup->stream;
      }
      if (stream) stream->shutdown();
      for (auto& t : threads)
        if (t.joinable()) t.join();
    }
  } helpers{startup, listener, {}};
  try {
    helpers.threads.emplace_back([startup, listener, token = *ui_token, deadline] {
      accept_game(startup, listener, token, deadline);
    });
    helpers.threads.emplace_back([startup, client = *client] { pump_sdk_events(startup, client); });
    helpers.threads.emplace_back([startup, deadline] {
      while (!startup->stopping && std::chrono::steady_clock::now() < deadline) {
        if (platform::qt::wait_for_termination_request(std::chrono::milliseconds(200))) {
          startup->decide(Outcome::terminated);
          return;
        }
      }
    });
  } catch (const std::system_error& e) {
    // Threads that did start are stopped and joined by the destructor of `helpers` on this return.
    kLogger.error(std::string("Overlay UI host cannot start its threads: ") + e.what());
    return 1;
  }

  Outcome outcome;
  {
    std::unique_lock lock(startup->mutex);
    // The predicate covers an outcome decided before this wait began as well as a wake-up without
    // one.
    startup->changed.wait_until(lock, deadline, [&] { return startup->outcome != Outcome::none; });
    // Set under the same lock, so a hello that arrives after the time limit finds the outcome
    // taken.
    if (startup->outcome == Outcome::none) startup->outcome = Outcome::timeout;
    outcome = startup->outcome;
  }
  // One run serves one game, so listening ends whatever the outcome was.
  listener->shutdown();
  switch (outcome) {
    case Outcome::hello:
      break;
    case Outcome::rejected:
      return 0;
    case Outcome::terminated:
      kLogger.info(kTerminatedLog);
      return 0;
    case Outcome::timeout:
      kLogger.error(kNoHelloLog);
      return 1;
    case Outcome::refused:
    // A refusal was already logged by accept_game. `none` was turned into `timeout` above and is
    // listed so that the switch names each outcome.
    case Outcome::none:
      return 1;
  }

  std::shared_ptr<platform::Stream> stream;
  double scale = 1.0;
  {
    std::lock_guard lock(startup->mutex);
    stream = startup->stream;
    scale = startup->scale;
  }
  kLogger.info(kHelloAcceptedLog, {{"scale", scale}});

  // Every window renders off-screen in software, at the game's scale.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Seventeen significant digits bring a double back exactly: 1.25 is written as 1.25, 1.1 as
  // 1.1000000000000001. Qt reads these variables as it starts, so they have to be set before the
  // QApplication is built.
  qputenv("QT_SCALE_FACTOR", QByteArray::number(scale, 'g', 17));
  // Rendering on the UI thread: the windows' canvases are read there between frames.
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // QApplication keeps references to argc and argv, which have to stay valid for its whole life.
  static int argc = 1;
  static char arg0[] = "halvolauncher";
  static char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  // The host goes on without any window open; by default Qt would end the event loop when the last
  // one closes.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::qt::quit_on_termination_signals([](int signal) {
    kLogger.info(kTerminatedLog, {{"signal", signal}});
  });

  auto host = std::make_shared<Host>(*client, stream, scale);
  host->start();
  std::vector<halvo_sdk::SdkEvent> early;
  {
    // Taking the early events and installing `deliver` happen in one locked section, so no event
    // can slip in between and be left in the list.
    std::lock_guard lock(startup->mutex);
    early.swap(startup->early_events);
    std::weak_ptr<Host> weak = host;
    // The Host is held weakly because `startup` outlives it: a shared handle here would keep the
    // Host alive past the QApplication.
    startup->deliver = [weak](halvo_sdk::SdkEvent e) {
      ui::post([weak, e = std::move(e)] {
        if (auto h = weak.lock()) h->on_sdk_event(e);
      });
    };
    startup->on_rejected = [] { ui::post([] { QCoreApplication::exit(0); }); };
  }
  // Replayed before the event loop starts, so these reach the Host ahead of the events posted
  // since.
  for (const auto& e : early) host->on_sdk_event(e);

  const int code = app.exec();
  // The SDK pump may be posting still: the stop waits for what it has under way, and what is
  // queued goes while the application object is whole.
  ui::stop_accepting_posts();
  host->stop();
  ui::drop_waiting_posts();
  return code;
}

}  // namespace halvolauncher::overlay_host
