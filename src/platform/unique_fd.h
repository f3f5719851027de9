#pragma once

// One open file descriptor and its owner: the descriptor is closed when the owner is destroyed
// or reset, and ownership moves but is never shared. -1 is the empty value. One thread at a time
// per owner; the object may move between threads.

#include <utility>

namespace halvolauncher::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it; the owner is empty afterwards.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes the descriptor held (if any) and holds `fd` instead.
  void reset(int fd = -1) noexcept;

  // Closes the descriptor now and reports the outcome: 0, or -1 with errno set (the descriptor
  // is gone either way). An empty owner gives 0.
  int close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace halvolauncher::platform
