// The ThreadSanitizer set-up's own test (tools/sanitize.sh tsan runs it with the project's
// suppressions). Each "race-*" case plants a race on a plain int with one side in code of ours
// that a library calls (a posted closure, a Qt timer's slot, a oneTBB loop body, a GLib idle
// callback, a verify pass's progress call, a painted item's paint on Qt Quick's render thread),
// so that the race is below that library's frames, or on a detached thread's thread-local, or on
// oneTBB thread-local containers of ours combined while a thread of ours still writes:
// ThreadSanitizer must report it (the program then exits non-zero). Each "unseen-*" case plants
// a race on a buffer of ours that a library copies, or a read of ours after Qt freed the bytes it
// had handed out, which the suppressions leave unseen. Each
// "ordered-*" case hands the int over through one of the hand-offs the project tells
// ThreadSanitizer about (ui::post, a posted closure's end on the posting thread,
// platform::ice::post_after, a painted item's setter before its frame's sync, in a window drawn
// already too, the release before a oneTBB loop and the acquire in its tasks, a descriptor's
// close inside GIO told at its hand-back): it must run clean.
//
// Usage: tsan_probe <case>; the cases are listed when none is given.

// oneTBB and GIO before Qt, whose `emit` and `signals` keyword macros would rewrite their names.
// clang-format off
#include <dlfcn.h>
#include <tbb/blocked_range.h>
#include <tbb/combinable.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <gio/gio.h>
// clang-format on

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/tsan.h"
#include "core/downloader/verify.h"
#include "platform/ice.h"
#include "ui/painted_item.h"
#include "ui/post.h"

namespace {

using namespace std::chrono_literals;
namespace ui = halvolauncher::ui;
namespace ice = halvolauncher::platform::ice;
namespace tsan = halvolauncher::base::tsan;
namespace downloader = halvolauncher::core::downloader;

// The raced value. Written and read through a volatile access so that the optimiser keeps each
// access where the case puts it.
int g_value = 0;
void write_value(int v) { *static_cast<volatile int*>(&g_value) = v; }
int read_value() { return *static_cast<volatile int*>(&g_value); }

// A pool thread posts a closure that reads the value, then writes it: nothing orders the write
// before or after the read on the UI thread.
int race_ui_post(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::thread pool([] {
    ui::post([] {
      std::printf("read %d\n", read_value());
      QCoreApplication::quit();
    });
    write_value(1);
  });
  const int rc = QCoreApplication::exec();
  pool.join();
  return rc;
}

// The pool thread writes, then posts: the closure's read comes after the write.
int ordered_ui_post(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::thread pool([] {
    write_value(1);
    ui::post([] {
      std::printf("read %d\n", read_value());
      QCoreApplication::quit();
    });
  });
  const int rc = QCoreApplication::exec();
  pool.join();
  return rc;
}

// A pool thread posts closures that each write a value of their own, read where the value's
// holder goes, on the thread that drops the last reference. Qt drops its last reference to a
// posted closure on whichever thread lets go of it last, which may be the pool thread, still
// inside the post, when the UI thread ran the closure first: the read is then on the pool thread.
int ordered_ui_post_end(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  static std::atomic<int> sum{0};
  struct Slot {
    int value = 0;
    ~Slot() { sum.fetch_add(*static_cast<volatile int*>(&value), std::memory_order_relaxed); }
  };
  static std::atomic<int> ran{0};
  constexpr int kPosts = 20000;
  std::thread pool([] {
    for (int i = 0; i < kPosts; ++i) {
      auto slot = std::make_shared<Slot>();
      ui::post([slot] {
        *static_cast<volatile int*>(&slot->value) = 1;
        ran.fetch_add(1, std::memory_order_relaxed);
      });
      while (ran.load(std::memory_order_relaxed) <= i) std::this_thread::yield();
    }
    ui::post([] { QCoreApplication::quit(); });
  });
  const int rc = QCoreApplication::exec();
  pool.join();
  std::printf("read %d\n", sum.load());
  return rc;
}

// A thread writes while a timer's slot on the UI thread reads; they meet only when the thread is
// joined, after the loop.
int race_qt_timer(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::thread writer([] { write_value(1); });
  QTimer::singleShot(20ms, &app, [] {
    std::printf("read %d\n", read_value());
    QCoreApplication::quit();
  });
  const int rc = QCoreApplication::exec();
  writer.join();
  return rc;
}

// Every task of the loop writes the value; each task waits a little so that the loop's threads
// all take part.
int race_tbb_body(int, char**) {
  tbb::parallel_for(
      0, 32,
      [](int i) {
        std::this_thread::sleep_for(2ms);
        write_value(i);
      },
      tbb::simple_partitioner());
  std::printf("read %d\n", read_value());
  return 0;
}

// A loop body of ours over a oneTBB range, whose write (the top frame of each racing access) is in
// a function of ours named after oneTBB's range type (a template's frame carries its arguments).
template <class Range>
[[gnu::noinline]] void write_range_start(const Range& range) {
  *static_cast<volatile int*>(&g_value) = range.begin();
}

struct RangeWriter {
  void operator()(const tbb::blocked_range<int>& range) const {
    std::this_thread::sleep_for(2ms);
    write_range_start(range);
  }
};

int race_tbb_range_body(int, char**) {
  tbb::parallel_for(tbb::blocked_range<int>(0, 32, 1), RangeWriter{}, tbb::simple_partitioner());
  std::printf("read %d\n", read_value());
  return 0;
}

// oneTBB's thread-local containers of ours, combined on this thread while a thread of ours still
// writes its own element: the combine's read (inside oneTBB's header) races with that write.
tbb::combinable<int> g_sums;
tbb::enumerable_thread_specific<int> g_counts;
[[gnu::noinline]] void write_combined(int v) {
  g_sums.local() += v;
  g_counts.local() += v;
}
[[gnu::noinline]] int combine_all() {
  return g_sums.combine([](int a, int b) { return a + b; }) +
         g_counts.combine([](int a, int b) { return a + b; });
}
int race_tbb_combine(int, char**) {
  write_combined(1);
  // The writer's elements are made before the combines start (released and acquired): what
  // races is its writes to them afterwards, unordered (relaxed) with the combines' reads.
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    write_combined(1);
    started.store(true, std::memory_order_release);
    while (!stop.load(std::memory_order_relaxed)) {
      write_combined(1);
      std::this_thread::sleep_for(1ms);
    }
  });
  while (!started.load(std::memory_order_acquire)) std::this_thread::sleep_for(1ms);
  int total = 0;
  for (int i = 0; i < 20; ++i) {
    total += combine_all();
    std::this_thread::sleep_for(1ms);
  }
  stop.store(true, std::memory_order_relaxed);
  writer.join();
  std::printf("combined %d\n", total > 0 ? 1 : 0);
  return 0;
}

// The value written before the loop and read by its tasks, with the edges the verify pass gives
// ThreadSanitizer: a release at the loop body's address before the loop, an acquire there where
// each task starts (oneTBB's tasks refer to the body of a loop over an index, never copy it).
int ordered_tbb_body(int, char**) {
  write_value(7);
  std::atomic<int> sum{0};
  struct Body {
    std::atomic<int>& sum;
    void operator()(int) const {
      tsan::acquire(this);
      std::this_thread::sleep_for(2ms);
      sum += read_value();
    }
  } body{sum};
  tsan::release(&body);
  tbb::parallel_for(0, 32, body, tbb::simple_partitioner());
  std::printf("sum %d\n", sum.load());
  return 0;
}

// Two verify passes at once, each in an arena of one thread: a thread writes the value, then
// runs its pass, whose first file's progress call holds it until the end; once that pass is
// under way, the main thread's pass reads the value in its own progress calls. Nothing orders
// the write before the read: the hand-off of one pass to its tasks must not order the other's.
int race_verify_passes(int, char**) {
  std::string folder = (std::filesystem::temp_directory_path() / "tsan-probe-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  halvolauncher::core::content::GameManifest m;
  m.version = "1";
  for (const char* name : {"a.pak", "b.pak"}) {
    halvolauncher::core::content::ManifestFile f;
    f.path = name;
    f.size = 1;
    f.sha256 = std::string(64, '0');
    m.files.push_back(f);
  }
  std::atomic<bool> started{false}, ended{false};  // relaxed: no order for the race detector
  std::thread other([&] {
    write_value(1);
    tbb::task_arena arena(1);
    arena.execute([&] {
      downloader::verify_local_files(m, folder, true, [&](const auto&) {
        started.store(true, std::memory_order_relaxed);
        while (!ended.load(std::memory_order_relaxed)) std::this_thread::sleep_for(1ms);
      });
    });
  });
  while (!started.load(std::memory_order_relaxed)) std::this_thread::sleep_for(1ms);
  tbb::task_arena arena(1);
  arena.execute([&] {
    downloader::verify_local_files(m, folder, true,
                                   [](const auto&) { std::printf("read %d\n", read_value()); });
  });
  ended.store(true, std::memory_order_relaxed);
  other.join();
  std::filesystem::remove_all(folder);
  return 0;
}

// A buffer of ours that a thread writes while the main thread has a library copy it (the copy
// made once the write is done, but nothing orders the two for the race detector): the race is
// between our write and the library's read of our memory. With tests/tsan.supp such a race is not
// reported (the library's read is an unrecorded interceptor call), a blind spot that file names:
// these cases run clean until it is closed.
char g_buffer[256];
void write_buffer() {
  for (auto& c : g_buffer) *static_cast<volatile char*>(&c) = 'x';
}
template <typename Copy>
int race_copy(Copy copy) {
  std::atomic<bool> written{false};  // relaxed: no order for the race detector
  std::thread writer([&] {
    write_buffer();
    written.store(true, std::memory_order_relaxed);
  });
  while (!written.load(std::memory_order_relaxed)) std::this_thread::sleep_for(1ms);
  copy();
  writer.join();
  return 0;
}
// A read of ours through a pointer a QByteArray handed out (constData()) after another thread of
// ours made Qt move the bytes (an append that outgrew them): a use after free, whose free is made
// inside Qt. The libQt6Core entry of tests/tsan.supp leaves Qt's free unrecorded, so the read is
// not reported (tools/sanitize.sh checks that it is without that entry, and that AddressSanitizer
// reports it in the asan build).
[[gnu::noinline]] char read_stale(const char* at) { return *static_cast<const volatile char*>(at); }
int unseen_qt_moved(int, char**) {
  QByteArray bytes(64, 'a');
  const char* stale = bytes.constData();
  std::thread grower([&] { bytes.append(QByteArray(1 << 20, 'b')); });
  grower.join();
  std::printf("read %d\n", int(read_stale(stale)));
  return 0;
}
int unseen_qt_copy(int, char**) {
  return race_copy([] { std::printf("%d\n", int(QByteArray(g_buffer, sizeof g_buffer).size())); });
}
int unseen_glib_copy(int, char**) {
  return race_copy([] {
    gchar* copy = g_strndup(g_buffer, sizeof g_buffer);
    std::printf("%d\n", int(std::strlen(copy)));
    g_free(copy);
  });
}
int unseen_qimage_copy(int, char**) {
  return race_copy([] {
    std::printf("%d\n",
                int(QImage::fromData(reinterpret_cast<const uchar*>(g_buffer), int(sizeof g_buffer))
                        .isNull()));
  });
}

// A painted item of ours in a window drawn by Qt Quick's threaded render loop: its paint() reads
// the value on the render thread, and says which thread it painted on (tools/sanitize.sh checks
// that it was a render thread, so that a run that fell back to the basic loop cannot pass).
class ProbeItem : public halvolauncher::ui::PaintedItem {
 public:
  // On the UI thread, as an item's setter: the write, then a new frame.
  void set_value(int v) {
    ui_writes();
    write_value(v);
    update();
  }
  void paint(QPainter*) override {
    const bool ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::printf("painted %d on the %s thread\n", read_value(), ui_thread ? "UI" : "render");
    painted.store(true, std::memory_order_relaxed);
  }
  std::atomic<bool> painted{false};
};

// kInUi: the UI thread writes the value as the item's setter does, the item is then painted: the
// frame's sync orders the two. kJoining: the same for an item that joins the window after its
// render thread has drawn a first frame (the item's hand-offs are connected while that thread
// runs). kOtherThread: a thread of ours writes it while the item is shown: nothing orders that
// write before the render thread's read.
enum class Writer { kInUi, kJoining, kOtherThread };
int render_paint(int argc, char** argv, Writer how) {
  qputenv("QSG_RENDER_LOOP", "threaded");
  QGuiApplication app(argc, argv);
  std::optional<std::thread> writer;
  {
    QQuickWindow window;
    window.resize(64, 64);
    if (how == Writer::kJoining) {
      QEventLoop first_frame;
      QObject::connect(&window, &QQuickWindow::frameSwapped, &first_frame, &QEventLoop::quit,
                       Qt::QueuedConnection);
      window.show();
      first_frame.exec();
    }
    ProbeItem* item = new ProbeItem;
    item->setSize(QSizeF(32, 32));
    item->setParentItem(window.contentItem());
    if (how != Writer::kOtherThread) {
      item->set_value(5);
    } else {
      std::atomic<bool> written{false};
      writer.emplace([&written] {
        write_value(5);
        written.store(true, std::memory_order_relaxed);
      });
      while (!written.load(std::memory_order_relaxed)) std::this_thread::sleep_for(1ms);
    }
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (item->painted.load(std::memory_order_relaxed)) QCoreApplication::quit();
    });
    poll.start(5);
    QCoreApplication::exec();
  }
  if (writer) writer->join();
  return 0;
}
int race_render_paint(int argc, char** argv) {
  return render_paint(argc, argv, Writer::kOtherThread);
}
int ordered_render_paint(int argc, char** argv) { return render_paint(argc, argv, Writer::kInUi); }
int ordered_render_join(int argc, char** argv) {
  return render_paint(argc, argv, Writer::kJoining);
}

// A thread adds an idle callback to the default main context that reads the value, then writes
// it.
int race_glib_idle(int, char**) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread writer([loop] {
    g_idle_add(
        [](gpointer l) -> gboolean {
          std::printf("read %d\n", read_value());
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    write_value(1);
  });
  g_main_loop_run(loop);
  writer.join();
  g_main_loop_unref(loop);
  return 0;
}

// The value written, then a timer armed on the "p2p" thread's context that reads it.
int ordered_ice_timer(int, char**) {
  static std::atomic<int> read{-1};
  write_value(3);
  ice::post_after(1ms, [] { read.store(read_value()); });
  while (read.load() < 0) std::this_thread::sleep_for(1ms);
  std::printf("read %d\n", read.load());
  return 0;
}

// A socket that GIO made (its socket() unrecorded) is sent on by one thread under a lock; the
// main thread takes the lock, hands the descriptor back and GIO closes it (unrecorded too), then
// wakes a third thread through a GLib queue, which gets the freed number from openat() (which
// ThreadSanitizer does not intercept either, as the configuration's atomic writes use it) and
// closes it. The send and that close are ordered only by the kernel's descriptor table: the close
// inside GIO is told to ThreadSanitizer at the hand-back, as the ICE agent tells it for its pairs'
// sockets.
int ordered_gio_close(int, char**) {
  GSocket* socket =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
  if (socket == nullptr) return 1;
  const int fd = g_socket_get_fd(socket);
  GAsyncQueue* queue = g_async_queue_new();
  static int reused = -1;
  std::thread opener([queue] {
    g_async_queue_pop(queue);
    reused = ::openat(AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(reused);
  });
  std::mutex mutex;
  std::thread sender([&] {
    std::lock_guard lock(mutex);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, "x", 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
  });
  sender.join();
  {
    std::lock_guard lock(mutex);
    tsan::closing_descriptor(fd);
  }
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  g_async_queue_push(queue, queue);
  opener.join();
  g_async_queue_unref(queue);
  std::printf("descriptor %d, reopened as %d\n", fd, reused);
  return reused == fd ? 0 : 1;  // only a reuse of the number shows the hand-off
}

// A detached thread's own thread-local value (Qt's threads are detached): the main thread reads it
// through its address, then the thread writes it, with nothing ordering the write after the read;
// the thread then ends, and glibc frees its thread-local blocks later. (The address is published
// with a release, so that the read is ordered after the block's set-up at the thread's start.)
// Every thread-local of ours is of the program's own modules: a race on one is reported.
thread_local int t_value = 0;
std::atomic<int*> g_thread_local_at{nullptr};
std::atomic<bool> g_thread_local_read{false};
void write_at(int* at, int v) { *static_cast<volatile int*>(at) = v; }
int read_at(const int* at) { return *static_cast<const volatile int*>(at); }

int race_thread_local(int, char**) {
  std::thread([] {
    g_thread_local_at.store(&t_value, std::memory_order_release);
    // Relaxed: the read's end reaches this thread without ordering the read before the write.
    while (!g_thread_local_read.load(std::memory_order_relaxed)) std::this_thread::sleep_for(1ms);
    write_at(&t_value, 1);
  }).detach();
  int* at = nullptr;
  while ((at = g_thread_local_at.load(std::memory_order_acquire)) == nullptr)
    std::this_thread::sleep_for(1ms);
  std::printf("read %d\n", read_at(at));
  g_thread_local_read.store(true, std::memory_order_relaxed);
  std::this_thread::sleep_for(100ms);  // the thread writes and ends
  return 0;
}

// Dynamic thread-local blocks freed by glibc on another thread: detached threads each write their
// block of a library loaded with dlopen (as LLVM's under Mesa's llvmpipe are) and end together;
// as their stacks fill glibc's stack cache past its bound, a thread that ends trims the cache and
// frees the others' blocks (_dl_deallocate_tls), ordered after their ends by glibc's own
// stack-cache lock, which ThreadSanitizer does not see. tests/tsan.supp's _dl_deallocate_tls
// entry hides those frees' reports: with the file the case runs clean, without that entry it is
// reported (tools/sanitize.sh runs it both ways).
int hidden_dl_tls(int, char**) {
  void* library = ::dlopen(TSAN_PROBE_TLS_LIBRARY, RTLD_NOW);
  if (library == nullptr) {
    std::printf("dlopen: %s\n", ::dlerror());
    return 1;
  }
  using Value = int* (*)();
  const auto value = reinterpret_cast<Value>(::dlsym(library, "tsan_probe_tls_value"));
  if (value == nullptr) return 1;
  // Enough stacks of the default 8 MiB to pass glibc's 40 MiB cache; relaxed counts order
  // nothing, so no edge joins a thread's write to another's free.
  constexpr int kThreads = 16;
  std::atomic<int> written{0};
  std::atomic<int> ended{0};
  for (int i = 0; i < kThreads; ++i)
    std::thread([&, i] {
      *static_cast<volatile int*>(value()) = i;
      written.fetch_add(1, std::memory_order_relaxed);
      while (written.load(std::memory_order_relaxed) < kThreads) std::this_thread::sleep_for(1ms);
      ended.fetch_add(1, std::memory_order_relaxed);
    }).detach();
  while (ended.load(std::memory_order_relaxed) < kThreads) std::this_thread::sleep_for(1ms);
  // The threads' ends, and their stacks' return to glibc's cache.
  std::this_thread::sleep_for(200ms);
  std::printf("threads %d\n", ended.load());
  return 0;
}

struct Case {
  const char* name;
  int (*run)(int, char**);
};
constexpr Case kCases[] = {
    {"race-ui-post", race_ui_post},
    {"ordered-ui-post", ordered_ui_post},
    {"ordered-ui-post-end", ordered_ui_post_end},
    {"race-qt-timer", race_qt_timer},
    {"race-tbb-body", race_tbb_body},
    {"race-tbb-range-body", race_tbb_range_body},
    {"race-tbb-combine", race_tbb_combine},
    {"ordered-tbb-body", ordered_tbb_body},
    {"race-glib-idle", race_glib_idle},
    {"ordered-ice-timer", ordered_ice_timer},
    {"ordered-gio-close", ordered_gio_close},
    {"race-verify-passes", race_verify_passes},
    {"race-render-paint", race_render_paint},
    {"race-thread-local", race_thread_local},
    {"hidden-dl-tls", hidden_dl_tls},
    {"ordered-render-paint", ordered_render_paint},
    {"ordered-render-join", ordered_render_join},
    {"unseen-qt-copy", unseen_qt_copy},
    {"unseen-qt-moved", unseen_qt_moved},
    {"unseen-glib-copy", unseen_glib_copy},
    {"unseen-qimage-copy", unseen_qimage_copy},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const auto& c : kCases)
      if (std::string_view(argv[1]) == c.name) return c.run(1, argv);
  }
  for (const auto& c : kCases) std::printf("%s\n", c.name);
  return 2;
}
