#include "core/downloader/decode.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <vector>

#include "base/encoding.h"
#include "core/content/zstd.h"
#include "core/content_crypto/digest.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;

namespace {

// Where decoded bytes go, block by block: the decoder fills the block it gets from next() and
// hands `n` bytes of it over with commit().
class DecodedOutput {
 public:
  virtual ~DecodedOutput() = default;
  virtual base::Result<std::span<std::uint8_t>> next() = 0;
  virtual base::Status commit(std::size_t n) = 0;
  virtual base::Result<content::FileDigest> finish() = 0;
};

// Hashes and writes on the decoder's thread through one buffer.
class InlineOutput final : public DecodedOutput {
 public:
  InlineOutput(std::unique_ptr<byte_io::FileWriter> out, std::size_t buf_size)
      : out_(std::move(out)), buf_(byte_io::raw_buffer(buf_size)), size_(buf_size) {}
  base::Result<std::span<std::uint8_t>> next() override { return std::span(buf_.get(), size_); }
  base::Status commit(std::size_t n) override {
    sha_.update(buf_.get(), n);
    digest_.size += n;
    return out_ ? out_->write(buf_.get(), n) : base::Status{};
  }
  base::Result<content::FileDigest> finish() override {
    if (out_)
      if (auto s = out_->close(); !s) return std::unexpected(s.error());
    digest_.sha256 = base::encoding::to_hex(sha_.finish());
    return digest_;
  }

 private:
  std::unique_ptr<byte_io::FileWriter> out_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t size_;
  content_crypto::Sha256 sha_;
  content::FileDigest digest_;
};

// Hashes on one blocking thread and writes on another; each committed block goes to both and
// returns to the free blocks when both are through with it. The blocks are enough for a stage to
// run on for a while when another one waits for a CPU on a busy machine; the decoder, once it
// waits for free blocks, is woken when a quarter of them are free again, not for each one.
class PipelinedOutput final : public DecodedOutput {
 public:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kBlocks = 16;
  static constexpr std::size_t kWakeDecoder = kBlocks / 4;

  PipelinedOutput(runtime::Runtime& runtime, std::unique_ptr<byte_io::FileWriter> out)
      : out_(std::move(out)) {
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks_.push_back({byte_io::raw_buffer(kBlock), 0, 0});
      free_.push_back(i);
    }
    hasher_ = runtime.spawn_blocking([this] { hash_loop(); });
    if (out_) writer_ = runtime.spawn_blocking([this] { write_loop(); });
  }
  ~PipelinedOutput() override { stop_stages(); }

  base::Result<std::span<std::uint8_t>> next() override {
    std::unique_lock lock(mu_);
    while (free_.empty() && !write_error_) {
      // A stage dropped by a shut-down runtime never frees its blocks: looked for now and then.
      decoder_waits_ = true;
      const bool woken = free_cv_.wait_for(lock, std::chrono::milliseconds(100),
                                           [&] { return !free_.empty() || write_error_; });
      decoder_waits_ = false;
      if (!woken && stage_gone())
        return base::fail("Erro na tarefa de descompressão", runtime::kShutDownCause);
    }
    if (write_error_) return std::unexpected(*write_error_);
    filling_ = free_.front();
    free_.pop_front();
    return std::span(blocks_[filling_].data.get(), kBlock);
  }

  base::Status commit(std::size_t n) override {
    std::lock_guard lock(mu_);
    if (write_error_) return std::unexpected(*write_error_);
    auto& b = blocks_[filling_];
    b.n = n;
    b.users = out_ ? 2 : 1;
    to_hash_.push_back(filling_);
    if (out_) to_write_.push_back(filling_);
    size_ += n;
    work_cv_.notify_all();
    return {};
  }

  base::Result<content::FileDigest> finish() override {
    stop_stages();
    if (write_error_) return std::unexpected(*write_error_);
    if (!hashed_ || (out_ && !written_))
      return base::fail("Erro na tarefa de descompressão", runtime::kShutDownCause);
    if (out_)
      if (auto s = out_->close(); !s) return std::unexpected(s.error());
    return content::FileDigest{*hashed_, size_};
  }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t n;
    int users;
  };

  bool stage_gone() const {
    auto gone = [](const std::future<void>& f) {
      return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    return gone(hasher_) || gone(writer_);
  }

  // The next block of a stage's queue; none once the output is closed and the queue empty.
  std::optional<std::size_t> take(std::deque<std::size_t>& queue) {
    std::unique_lock lock(mu_);
    work_cv_.wait(lock, [&] { return !queue.empty() || closed_; });
    if (queue.empty()) return std::nullopt;
    auto i = queue.front();
    queue.pop_front();
    return i;
  }
  void release(std::size_t i) {
    std::lock_guard lock(mu_);
    if (--blocks_[i].users == 0) {
      free_.push_back(i);
      if (decoder_waits_ && free_.size() >= kWakeDecoder) free_cv_.notify_one();
    }
  }
  void hash_loop() {
    content_crypto::Sha256 sha;
    while (auto i = take(to_hash_)) {
      sha.update(blocks_[*i].data.get(), blocks_[*i].n);
      release(*i);
    }
    auto hex = base::encoding::to_hex(sha.finish());
    std::lock_guard lock(mu_);
    hashed_ = std::move(hex);
  }
  void write_loop() {
    bool failed = false;
    while (auto i = take(to_write_)) {
      if (!failed)
        if (auto s = out_->write(blocks_[*i].data.get(), blocks_[*i].n); !s) {
          failed = true;
          std::lock_guard lock(mu_);
          write_error_ = s.error();
          free_cv_.notify_one();
        }
      release(*i);
    }
    std::lock_guard lock(mu_);
    written_ = true;
  }
  void stop_stages() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    work_cv_.notify_all();
    for (auto* f : {&hasher_, &writer_}) try {
        if (f->valid()) f->get();
      } catch (...) {
        // Never started: its result stays missing.
      }
  }

  std::unique_ptr<byte_io::FileWriter> out_;
  std::mutex mu_;
  std::condition_variable free_cv_;  // the decoder waits here for free blocks
  std::condition_variable work_cv_;  // the hasher and the writer wait here for blocks
  bool decoder_waits_ = false;
  std::vector<Block> blocks_;
  std::deque<std::size_t> free_, to_hash_, to_write_;
  std::size_t filling_ = 0;
  bool closed_ = false;
  std::optional<base::Error> write_error_;
  std::optional<std::string> hashed_;
  bool written_ = false;
  std::uint64_t size_ = 0;
  std::future<void> hasher_, writer_;
};

// Reads its source on a blocking thread of its own, a few blocks ahead of its reader: the
// decryption of a pipelined object runs beside its decompression.
class ReadAhead final : public byte_io::ByteReader {
 public:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kBlocks = 8;

  ReadAhead(runtime::Runtime& runtime, std::unique_ptr<byte_io::ByteReader> source)
      : source_(std::move(source)) {
    for (std::size_t i = 0; i < kBlocks; ++i) free_.push_back(byte_io::raw_buffer(kBlock));
    task_ = runtime.spawn_blocking([this] { run(); });
  }
  ~ReadAhead() override {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    try {
      if (task_.valid()) task_.get();
    } catch (...) {
      // Never started.
    }
  }

  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
    std::unique_lock lock(mu_);
    if (current_ && pos_ == current_->second) {
      free_.push_back(std::move(current_->first));
      current_.reset();
      cv_.notify_all();
    }
    if (!current_) {
      auto ready = [&] { return !ready_.empty() || ended_; };
      while (!ready())
        // A reader dropped by a shut-down runtime never signals: looked for now and then.
        if (!cv_.wait_for(lock, std::chrono::milliseconds(100), ready) &&
            task_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
          ended_ = true;
          if (!error_)
            error_ = base::Error("Erro na tarefa de descompressão", runtime::kShutDownCause);
        }
      if (ready_.empty()) {
        if (error_) return std::unexpected(*error_);
        return std::size_t(0);
      }
      current_ = std::move(ready_.front());
      ready_.pop_front();
      pos_ = 0;
    }
    std::size_t k = std::min(n, current_->second - pos_);
    std::memcpy(dst, current_->first.get() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  using Block = std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>;

  void run() {
    for (;;) {
      std::unique_ptr<std::uint8_t[]> block;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !free_.empty() || stop_; });
        if (stop_) return;
        block = std::move(free_.back());
        free_.pop_back();
      }
      auto n = source_->read_full(block.get(), kBlock);
      std::lock_guard lock(mu_);
      if (!n) error_ = n.error();
      if (n && *n > 0) ready_.emplace_back(std::move(block), *n);
      if (!n || *n < kBlock) ended_ = true;
      cv_.notify_all();
      if (ended_) return;
    }
  }

  std::unique_ptr<byte_io::ByteReader> source_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<std::uint8_t[]>> free_;
  std::deque<Block> ready_;
  std::optional<Block> current_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool stop_ = false;
  std::optional<base::Error> error_;
  std::future<void> task_;
};

}  // namespace

base::Result<content::FileDigest> decode_stream(
    std::unique_ptr<byte_io::ByteReader> input, std::uint64_t length,
    const std::optional<FilePlace>& target, const std::optional<content_crypto::ContentKey>& key,
    std::string_view object_name, bool zstd, std::uint64_t max_size, runtime::Runtime* pipeline) {
  if (key) {
    auto dec = content_crypto::open_encrypted(*key, object_name, std::move(input), length);
    if (!dec) return std::unexpected(dec.error());
    input = std::move(*dec);
    if (pipeline && zstd) input = std::make_unique<ReadAhead>(*pipeline, std::move(input));
  }
  // One byte past the limit, without wrapping when the limit is the largest size.
  const std::uint64_t past_limit = max_size == ~std::uint64_t(0) ? max_size : max_size + 1;
  std::unique_ptr<byte_io::FileWriter> file;
  if (target) {
    // Pipelined blocks are written as they are, without a second buffer.
    const std::size_t buffered = pipeline ? 0 : 1 << 20;
    auto w = byte_io::FileWriter::open_beneath(
        target->root, target->rel, byte_io::OpenMode::Truncate,
        static_cast<std::size_t>(std::min<std::uint64_t>(buffered, past_limit)));
    if (!w)
      return base::fail(byte_io::explained("Falha ao criar " + target->full().string(), w.error()));
    file = std::move(*w);
  }
  std::unique_ptr<DecodedOutput> out;
  if (pipeline)
    out = std::make_unique<PipelinedOutput>(*pipeline, std::move(file));
  else
    out = std::make_unique<InlineOutput>(
        std::move(file),
        static_cast<std::size_t>(std::clamp<std::uint64_t>(past_limit, 4096, 1 << 20)));
  std::uint64_t produced = 0;
  std::unique_ptr<content::ZstdReader> z;
  if (zstd) {
    auto opened = content::ZstdReader::open(*input, max_size);
    if (!opened)
      return base::fail("Erro ao inicializar descompressor Zstd: " + opened.error().chain());
    z = std::move(*opened);
  }
  const char* what =
      zstd ? "Erro durante a descompressão Zstandard (.zst)" : "Erro ao descriptografar conteúdo";
  // Errors of the output (a write that failed, a full disk) are the output's own: they name the
  // file and the cause. Only the input's errors are the decoder's.
  for (;;) {
    auto block = out->next();
    if (!block) return std::unexpected(block.error());
    auto n = z ? z->read(block->data(), block->size()) : input->read(block->data(), block->size());
    if (!n) return base::fail(what, n.error());
    if (*n == 0) break;
    if (!z && produced + *n > max_size)
      return base::fail(what, base::Error("output exceeds the declared size of " +
                                          std::to_string(max_size) + " bytes"));
    produced += *n;
    if (auto s = out->commit(*n); !s) return std::unexpected(s.error());
  }
  return out->finish();
}

base::Status decode_whole_file(const FilePlace& source, const FilePlace& target,
                               const std::optional<content_crypto::ContentKey>& key,
                               std::string_view object_name, bool zstd, std::uint64_t max_size) {
  auto file = byte_io::FileReader::open_beneath(source.root, source.rel);
  if (!file)
    return base::fail(byte_io::explained("Falha ao abrir " + source.full().string(), file.error()));
  auto length = (*file)->size();
  if (!length) return std::unexpected(length.error());
  auto r = decode_stream(std::move(*file), *length, target, key, object_name, zstd, max_size);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace halvolauncher::core::downloader
