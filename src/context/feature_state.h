#pragma once

// One object of a handler area's own state, made at its first use and kept as long as its holder.
// The context layer names the type only (a forward declaration): the area's own files, where the
// type is complete, make and use it, so that the layer beneath the handlers includes none of
// their headers.

#include <memory>
#include <mutex>

namespace halvolauncher {

template <class T>
class FeatureState {
 public:
  FeatureState() = default;
  FeatureState(const FeatureState&) = delete;
  FeatureState& operator=(const FeatureState&) = delete;

  // The object, made with its default constructor at the first call. Any thread.
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    if (!value_) value_ = std::make_shared<T>();
    return value_;
  }
  T* operator->() const { return get().get(); }
  T& operator*() const { return *get(); }

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<T> value_;
};

}  // namespace halvolauncher
