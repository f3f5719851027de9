#pragma once

// The configuration store of a run and the queue its saves go through.
//
// Lifetime: the process. Every context has both (copies share the queue); anything may keep the
// queue, whose saves outlive the context that queued them.

#include <memory>
#include <utility>

#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/runtime.h"

namespace halvolauncher {

// A default one has the environment-free store and a queue without a runtime (its saves are
// written by flush() or save_and_wait(), on the calling thread).
class ConfigFiles {
 public:
  ConfigFiles() : ConfigFiles(nullptr, core::config::Store{}) {}
  // Saves written on the runtime's blocking pool (at flush() without a runtime or after its
  // shutdown).
  ConfigFiles(core::runtime::Runtime* runtime, core::config::Store store)
      : store_(std::move(store)), saves_(core::config::SaveQueue::create(runtime, store_)) {}

  // Its secrets and whether this is a test run.
  const core::config::Store& store() const { return store_; }
  // Where configuration saves are written; never null.
  const std::shared_ptr<core::config::SaveQueue>& saves() const { return saves_; }

 private:
  core::config::Store store_;
  std::shared_ptr<core::config::SaveQueue> saves_;
};

}  // namespace halvolauncher
