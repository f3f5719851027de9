#pragma once

// The pieces of one object transfer shared by the engine's paths: the request for a signed
// object (signed again once when the storage refuses the address), and the streaming check of a
// body as it arrives (decryption, decoding, the size cap of the declared size and the SHA-256 of
// the finished bytes), run beside the transfer so that receiving and checking overlap.
//
// Threads: send_signed blocks its thread. A BodyCheck is fed by one thread (the transfer's) and
// checks on its own blocking thread; finish() joins it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/content/hashing.h"
#include "core/downloader/decode.h"
#include "core/downloader/engine.h"

namespace halvolauncher::core::downloader {

// Sends request(url) for the object's address; on an answer 403 the signer drops that address,
// and the object is signed and sent once more (not when a stop was requested meanwhile). The
// last answer is returned as it is, so a second 403 is the caller's to judge. `log_refusal`
// notes the re-signing in the log.
base::Result<http::Response> send_signed(
    const http::Client& client, const DownloadSource& source, const std::string& object_path,
    const job::JobControl& control, const std::function<http::Request(std::string url)>& request,
    bool log_refusal);

// `count` copies of a worker function on the runtime's blocking pool. Waiters that depend on
// the workers wake now and then to ask all_ended(): a worker dropped by a shut-down runtime
// never signals.
class Workers {
 public:
  Workers(runtime::Runtime& runtime, std::size_t count, const std::function<void()>& body);
  ~Workers() { join(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Every worker returned or was dropped.
  bool all_ended() const;
  void join();

 private:
  std::vector<std::future<void>> tasks_;
};

// Waits on `cv` until `ready` holds, or until the workers have all ended.
template <class Pred>
void wait_for_workers(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      const Workers& workers, Pred ready) {
  while (!ready())
    if (!cv.wait_for(lock, std::chrono::milliseconds(100), ready) && workers.all_ended()) return;
}

// The streaming check of one whole-file object. The object's first `prefix` bytes are read
// from `held` (a resumed ".part" file); the rest is fed as it arrives. Decodes into `output`
// (none: only hashes) with decode_stream's rules; hashing and writing run on threads of their own.
class BodyCheck {
 public:
  struct Setup {
    FilePlace held;
    std::uint64_t prefix = 0;
    std::optional<FilePlace> output;
    std::optional<content_crypto::ContentKey> key;
    std::string object_name;
    bool zstd = false;
    std::uint64_t max_size = 0;
    std::uint64_t object_length = 0;
  };
  BodyCheck(runtime::Runtime& runtime, Setup setup);
  ~BodyCheck();
  BodyCheck(const BodyCheck&) = delete;
  BodyCheck& operator=(const BodyCheck&) = delete;

  // Hands over the next body bytes; waits while the check is far behind. Bytes fed after the
  // check has ended are dropped.
  void feed(std::span<const std::uint8_t> bytes);
  // Ends the feed (`complete`: the body is whole) and waits for the check's result.
  const base::Result<content::FileDigest>& finish(bool complete);
  double seconds() const { return seconds_; }

 private:
  class Reader;
  void push_block();
  void run();

  Setup setup_;
  runtime::Runtime& runtime_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::vector<std::uint8_t>> blocks_;
  std::vector<std::vector<std::uint8_t>> spare_;  // read blocks, kept for reuse
  std::vector<std::uint8_t> filling_;
  bool closed_ = false;
  bool complete_ = false;
  bool ended_ = false;  // the check returned
  std::future<void> task_;
  bool finished_ = false;
  base::Result<content::FileDigest> result_ = base::fail("not run");
  double seconds_ = 0;
};

}  // namespace halvolauncher::core::downloader
