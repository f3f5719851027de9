/*
 * Sends signed requests, runs blocking workers and checks a body while it is still arriving. In
 * BodyCheck, feed gathers bytes into blocks and push_block queues them, while run, on its own
 * thread, pulls them through Reader into decode_stream. The queue, the spare blocks and the
 * closing flags are shared under mu_, and cv_ signals both ways: blocks to read, and room to queue
 * more. finish comes after the last feed; it closes the queue and joins the task before handing
 * out the result.
 */
#include "core/downloader/transfer.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "core/downloader/decode.h"
#include "core/logging/logging.h"
#include "core/runtime.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr logging::Logger kLog{"halvolauncher::core::downloader"};
// Bytes handed to the check at a time, and how many such blocks may wait for it.
constexpr std::size_t kBlock = 1 << 20;
// Blocks of 1 MiB put at most 16 MiB in the queue, besides the block being filled and the one
// being read.
constexpr std::size_t kBlocksAhead = 16;
}  // namespace

base::Result<http::Response> send_signed(
    const http::Client& client, const DownloadSource& source, const std::string& object_path,
    const job::JobControl& control, const std::function<http::Request(std::string url)>& request,
    bool log_refusal) {
  for (int attempt = 0;; ++attempt) {
    auto url = resolve_object_url(source, object_path);
    if (!url) return std::unexpected(url.error());
    auto r = client.send(request(std::move(*url)));
    // Only a 403 on the first attempt goes round again: 403 then 200 returns the 200, and a send
    // error returns at once.
    if (!r || r->status != 403 || attempt > 0 || control.stop_requested()) return r;
    if (log_refusal) kLog.info("Presigned URL rejected; re-signing", {{"path", object_path}});
    if (source.signer) source.signer->invalidate(object_path);
  }
}

Workers::Workers(runtime::Runtime& runtime, std::size_t count, const std::function<void()>& body) {
  for (std::size_t i = 0; i < count; ++i) tasks_.push_back(runtime.spawn_blocking(body));
}

bool Workers::all_ended() const {
  // A zero wait only polls, so waiters can ask this while holding their lock.
  for (const auto& t : tasks_)
    if (t.valid() && t.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  return true;
}

void Workers::join() {
  for (auto& t : tasks_) try {
      if (t.valid()) t.get();
    } catch (...) {
      // Dropped by a shut-down runtime: nothing ran.
    }
  // With the list empty, the destructor's join after an explicit one does nothing.
  tasks_.clear();
}

// The check's input: the held prefix from its file, then the fed blocks in order.
class BodyCheck::Reader final : public byte_io::ByteReader {
 public:
  Reader(BodyCheck& owner, std::unique_ptr<byte_io::FileReader> held)
      : owner_(owner), held_(std::move(held)), held_left_(owner.setup_.prefix) {}

  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
    if (held_left_ > 0) {
      auto r = held_->read(dst, static_cast<std::size_t>(std::min<std::uint64_t>(n, held_left_)));
      if (!r) return r;
      // The held file ended before the promised prefix; going on would join the fed bytes at the
      // wrong offset.
      if (*r == 0) return base::fail("transfer ended");
      held_left_ -= *r;
      return r;
    }
    if (pos_ == block_.size()) {
      std::unique_lock lock(owner_.mu_);
      owner_.cv_.wait(lock, [&] { return !owner_.blocks_.empty() || owner_.closed_; });
      // Queued blocks are used up before closed_ matters. Only a complete body then reads as a
      // normal end; a cut-off one fails.
      if (owner_.blocks_.empty()) {
        if (!owner_.complete_) return base::fail("transfer ended");
        return std::size_t(0);
      }
      // The first block_ has no storage to give back. Later ones keep their capacity through
      // clear(), so the feeder can refill them without allocating.
      if (block_.capacity() != 0) {
        block_.clear();
        owner_.spare_.push_back(std::move(block_));
      }
      block_ = std::move(owner_.blocks_.front());
      owner_.blocks_.pop_front();
      pos_ = 0;
      owner_.cv_.notify_all();
    }
    std::size_t k = std::min(n, block_.size() - pos_);
    std::memcpy(dst, block_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  BodyCheck& owner_;
  std::unique_ptr<byte_io::FileReader> held_;
  std::uint64_t held_left_;
  std::vector<std::uint8_t> block_;
  std::size_t pos_ = 0;
};

BodyCheck::BodyCheck(runtime::Runtime& runtime, Setup setup)
    : setup_(std::move(setup)), runtime_(runtime) {
  filling_.reserve(kBlock);
  // Started in the constructor's body because run() uses members declared after task_, which are
  // initialised by now.
  task_ = runtime.spawn_blocking([this] { run(); });
}

// The task uses this object, so it has to be joined before the members go away.
BodyCheck::~BodyCheck() { finish(false); }

void BodyCheck::run() {
  auto start = Clock::now();
  base::Result<content::FileDigest> r = base::fail("not run");
  std::unique_ptr<byte_io::FileReader> held;
  if (setup_.prefix > 0) {
    auto file = byte_io::FileReader::open_beneath(setup_.held.root, setup_.held.rel);
    if (file)
      held = std::move(*file);
    else
      r = base::fail("Falha ao abrir " + setup_.held.full().string(), file.error());
  }
  if (setup_.prefix == 0 || held)
    r = decode_stream(std::make_unique<Reader>(*this, std::move(held)), setup_.object_length,
                      setup_.output, setup_.key, setup_.object_name, setup_.zstd, setup_.max_size,
                      &runtime_);
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  // The decode ran without the lock; its outcome is published under it. If it failed early, the
  // notify releases a feeder waiting for room.
  std::lock_guard lock(mu_);
  result_ = std::move(r);
  seconds_ = secs;
  ended_ = true;
  blocks_.clear();
  cv_.notify_all();
}

void BodyCheck::push_block() {
  std::unique_lock lock(mu_);
  // A check dropped before it started (the runtime shut down) never wakes this wait: it is
  // looked for now and then.
  while (!ended_ && blocks_.size() >= kBlocksAhead) {
    if (cv_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout &&
        task_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      ended_ = true;
      blocks_.clear();
    }
  }
  if (ended_) {
    // Emptying the block keeps feed() moving: left full, it would make k zero there and the loop
    // would never end.
    filling_.clear();
    return;
  }
  blocks_.push_back(std::move(filling_));
  cv_.notify_all();
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    filling_ = std::vector<std::uint8_t>();
    filling_.reserve(kBlock);
  }
}

void BodyCheck::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // With 1,000,000 bytes gathered and 100,000 fed, 48,576 complete the block and 51,424 start
    // the next.
    std::size_t k = std::min(bytes.size(), kBlock - filling_.size());
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + k);
    bytes = bytes.subspan(k);
    if (filling_.size() == kBlock) push_block();
  }
}

const base::Result<content::FileDigest>& BodyCheck::finish(bool complete) {
  if (finished_) return result_;
  finished_ = true;
  // The last, short block must be queued before closed_ is set, or the reader could see the end
  // without it.
  if (complete && !filling_.empty()) push_block();
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    complete_ = complete;
  }
  cv_.notify_all();
  try {
    // Once the task has ended nothing else writes result_, so it can be returned without the lock.
    if (task_.valid()) task_.get();
  } catch (...) {
    // Never started: the result stays "not run".
  }
  return result_;
}

}  // namespace halvolauncher::core::downloader
