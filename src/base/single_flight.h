#pragma once

// One job at a time with one trailing run: a request while the job runs asks for one more run
// after it ends, however many requests came meanwhile. Any thread.
//
//   if (flight.begin()) spawn([&] { do job(); while (flight.end()); });

#include <mutex>

namespace halvolauncher::base {

class SingleFlight {
 public:
  // True: nothing runs, the caller starts the job now. False: the job runs, and will run once
  // more after it ends.
  bool begin() {
    std::lock_guard lock(mutex_);
    if (running_) {
      again_ = true;
      return false;
    }
    running_ = true;
    return true;
  }
  // The job ended. True: it was asked for again meanwhile and runs once more (still in flight);
  // false: it is done.
  bool end() {
    std::lock_guard lock(mutex_);
    if (again_) {
      again_ = false;
      return true;
    }
    running_ = false;
    return false;
  }
  // A run that was to start never will (its post was dropped, the runtime shut down): nothing
  // is in flight any more, and no run is owed.
  void abandon() {
    std::lock_guard lock(mutex_);
    running_ = false;
    again_ = false;
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  bool again_ = false;
};

}  // namespace halvolauncher::base
