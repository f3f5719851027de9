#pragma once

// Saving the shared configuration away from the shared state's lock: callers copy the record
// under the lock and hand the copy over; the queue writes it (config::save: the file, its fsync
// and the vault entries) on the runtime's blocking pool. Saves are written one at a time in the
// order they were handed over; a copy handed over while an earlier one still waits replaces it,
// since each copy is the whole record. A failed save is logged as a warning with its error chain.
//
// Threads: every member may be called from any thread, also under the shared state's lock (they
// never write while the caller waits, except flush()). The queue must outlive the runtime's work
// it spawned; flush() before the runtime shuts down writes what is still waiting.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/config/file.h"
#include "core/config/store.h"

namespace halvolauncher::core::runtime {
class Runtime;
}

namespace halvolauncher::core::config {

class SaveQueue : public std::enable_shared_from_this<SaveQueue> {
 public:
  // Without a runtime (or once it has shut down) flush() is what writes.
  static std::shared_ptr<SaveQueue> create(runtime::Runtime* runtime, Store store);

  // Queues the copy and returns at once.
  void save(LauncherConfig config);
  // The same; `done` gets the result of the write that took the copy (or a newer copy that
  // replaced it), on the writing thread, after the queue's own warning for a failure.
  void save(LauncherConfig config, std::function<void(const base::Status&)> done);
  // Queues the copy and waits until it (or a newer copy that replaced it) is written; the result
  // of that write. Not under the shared state's lock; never on the UI thread.
  base::Status save_and_wait(LauncherConfig config);
  // Waits until everything handed over before the call is written; writes on the calling thread
  // what no pool thread has taken. Not under the shared state's lock.
  void flush();

 private:
  SaveQueue(runtime::Runtime* runtime, Store store) : runtime_(runtime), store_(std::move(store)) {}
  // Writes waiting copies until none waits; the calling thread is the only writer meanwhile.
  void drain();

  runtime::Runtime* runtime_;
  const Store store_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::optional<LauncherConfig> waiting_;
  // Who waits for the write of the waiting copy.
  std::vector<std::function<void(const base::Status&)>> waiting_done_;
  base::Status last_status_;  // the result of the latest write
  bool writing_ = false;      // a writer is scheduled or running
  bool draining_ = false;     // a writer is running
};

}  // namespace halvolauncher::core::config
