// Chunk fetch and chunk assembly: a chunked file is rebuilt from chunks found in its installed
// copy and chunks downloaded from storage, up to eight fetches in flight, written in order.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#include "base/encoding.h"
#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content/zstd.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/dual_sha256.h"
#include "core/downloader/engine.h"
#include "core/downloader/resume.h"
#include "core/downloader/transfer.h"
#include "platform/no_follow.h"
#include "platform/os_error.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;

base::Result<std::vector<std::uint8_t>> read_local_range(const fs::path& path, std::uint64_t offset,
                                                         std::uint64_t length) {
  auto in = byte_io::FileReader::open(path);
  if (!in) return std::unexpected(in.error());
  auto size = (*in)->size();
  if (!size) return std::unexpected(size.error());
  if (offset > *size || length > *size - offset)
    return base::fail("Fim de arquivo inesperado em " + path.string());
  if (auto s = (*in)->seek(offset); !s) return std::unexpected(s.error());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  auto got = (*in)->read_full(out.data(), out.size());
  if (!got) return std::unexpected(got.error());
  if (*got < length) return base::fail("Fim de arquivo inesperado em " + path.string());
  return out;
}

base::Status decode_fetched_chunk_into(const std::string& object_path,
                                       std::span<const std::uint8_t> bytes,
                                       const std::optional<content_crypto::ContentKey>& key,
                                       std::uint64_t max_size, std::vector<std::uint8_t>& plain,
                                       std::vector<std::uint8_t>& out) {
  std::span<const std::uint8_t> data = bytes;
  const bool zstd = object_path.ends_with(".zst");
  if (key) {
    // The plaintext is never longer than the object; decrypted straight into the kept buffer
    // (or into `out` when there is nothing to decode after it).
    auto& into = zstd ? plain : out;
    into.resize(bytes.size());
    auto n = content_crypto::decrypt_chunk_into(*key, object_path, bytes, into);
    if (!n) return std::unexpected(n.error());
    into.resize(*n);
    if (!zstd) return {};
    data = plain;
  }
  if (zstd) return content::decode_chunk_into(data, max_size, out);
  out.assign(bytes.begin(), bytes.end());
  return {};
}

base::Result<std::vector<std::uint8_t>> decode_fetched_chunk(
    const std::string& object_path, std::span<const std::uint8_t> bytes,
    const std::optional<content_crypto::ContentKey>& key, std::uint64_t max_size) {
  std::vector<std::uint8_t> plain, out;
  if (auto s = decode_fetched_chunk_into(object_path, bytes, key, max_size, plain, out); !s)
    return std::unexpected(s.error());
  return out;
}

namespace {

namespace nf = platform::no_follow;

// What a chunk object's body received and has not yet written to its raw file is written there
// once it is this old (counted from the transfer's start or the last write), so that a transfer
// cut off by the end of the process, slow or stalled, goes on from what arrived up to then. A
// body that arrives whole within it (nearly every one on a quick link) never touches the disk.
constexpr auto kUnwrittenBody = std::chrono::milliseconds(200);

// What a chunk worker keeps from one chunk to the next: the received object, its decrypted
// bytes and a spare buffer for the next chunk's bytes, all reused at their grown size.
struct ChunkBuffers {
  std::string body;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> out;
};

// A chunk object's bytes as the storage sent them.
struct ObjectBody {
  std::string bytes;
  bool resumed = false;  // bytes of an earlier attempt came first
};

base::Result<ObjectBody> read_raw_object(const FilePlace& raw, std::uint64_t length) {
  auto in = byte_io::FileReader::open_beneath(raw.root, raw.rel);
  if (!in) return std::unexpected(in.error());
  ObjectBody body{std::string(static_cast<std::size_t>(length), '\0'), false};
  auto got = (*in)->read_full(reinterpret_cast<std::uint8_t*>(body.bytes.data()), length);
  if (!got) return std::unexpected(got.error());
  if (*got != length) return base::fail("Fim de arquivo inesperado em " + raw.full().string());
  return body;
}

// The length of the regular file at `raw` (no link followed); 0 for anything else.
std::uint64_t held_length(const FilePlace& raw) {
  auto e = nf::entry_beneath(raw.root, raw.rel);
  return e && e->kind == nf::EntryKind::file ? e->size : 0;
}

base::Result<FetchedChunk> fetch_chunk_until(
    const content::FileChunk& chunk, const std::optional<LocalRange>& local, Downloader& downloader,
    const job::JobControl& control, const DownloadSource& source, const std::atomic<bool>* abandon,
    const std::optional<FilePlace>& raw = std::nullopt, ChunkBuffers* buffers = nullptr,
    bool caller_hashes = false) {
  if (local) {
    auto bytes = read_local_range(local->path, local->offset, local->length);
    if (bytes) {
      auto digest = content_crypto::sha256_hex(*bytes);
      if (content_crypto::digest_text_equal(digest, chunk.sha256))
        return FetchedChunk{chunk, std::move(*bytes), false, std::move(digest)};
    }
  }
  if (!chunk.chunk_url) return base::fail("Bloco sem objeto no servidor");
  const std::uint64_t cost = content::transfer_size(chunk);
  ChunkBuffers own;
  ChunkBuffers& buf = buffers ? *buffers : own;
  // `hash`: the digest is taken here (always for bytes of an earlier attempt, which decide
  // whether the object is fetched again); otherwise it is left to the caller.
  auto decoded = [&](const std::string& bytes, bool hash) -> base::Result<FetchedChunk> {
    auto body = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::vector<std::uint8_t> plain = std::move(buf.out);
    if (auto s = decode_fetched_chunk_into(*chunk.chunk_url, body, source.content_key, chunk.size,
                                           buf.plain, plain);
        !s)
      return std::unexpected(s.error());
    auto digest = hash ? content_crypto::sha256_hex(plain) : std::string();
    return FetchedChunk{chunk, std::move(plain), true, std::move(digest)};
  };
  // A link at the object's raw file is refused, whether or not the body will be written there.
  if (raw)
    if (auto s = nf::no_link_at(raw->root, raw->rel); !s) return std::unexpected(s.error());
  // The whole object from an earlier attempt is used when it decodes to the chunk.
  if (raw) {
    const std::uint64_t held = held_length(*raw);
    if (held == cost) {
      auto body = read_raw_object(*raw, held);
      if (body) {
        auto r = decoded(body->bytes, true);
        if (r && r->data.size() == chunk.size &&
            content_crypto::digest_text_equal(r->data_sha256, chunk.sha256))
          return r;
      }
    }
  }
  // One transfer; `offset`: the bytes of the raw file kept, asked for from there on. The body is
  // received into memory; the raw file gets it only when the transfer stops short or takes a
  // while (kUnwrittenBody), so that an object that arrives whole at once (nearly all of them)
  // never touches the disk, and one cut short goes on from what it received.
  auto transfer = [&](std::uint64_t offset) -> base::Result<ObjectBody> {
    std::string kept = std::move(buf.body);
    kept.clear();
    if (raw) kept.reserve(static_cast<std::size_t>(cost - std::min(cost, offset)));
    // What the raw file holds of `kept` (after the earlier attempt's bytes it continues, or from
    // its start), once it was written.
    std::size_t on_disk = 0;
    std::optional<std::uint64_t> disk_base;
    std::optional<base::Error> write_error;
    auto last_write = std::chrono::steady_clock::now();
    // `continues`: the answer carries the object from `offset` on (206), else from its start.
    auto persist = [&](bool continues) -> base::Status {
      const std::uint64_t base = continues ? offset : 0;
      const bool appends = disk_base ? *disk_base == base : base != 0;
      if (kept.size() == on_disk) return {};
      auto out = byte_io::FileWriter::open_beneath(
          raw->root, raw->rel, appends ? byte_io::OpenMode::Append : byte_io::OpenMode::Truncate,
          1);
      if (!out) return std::unexpected(out.error());
      disk_base = base;
      if (auto s = (*out)->write(reinterpret_cast<const std::uint8_t*>(kept.data()) + on_disk,
                                 kept.size() - on_disk);
          !s)
        return s;
      on_disk = kept.size();
      last_write = std::chrono::steady_clock::now();
      return (*out)->close();
    };
    auto request = [&](std::string url) {
      http::Request req;
      req.url = std::move(url);
      req.max_body_bytes = cost + (1u << 16);
      if (offset != 0) req.range = http::Range{offset, std::nullopt};
      req.progress = [&, abandon](const http::Progress& p) {
        if (control.stop_requested() || (abandon && abandon->load())) return false;
        // A body that arrives slowly or stalls is written out as it goes, so that even the end
        // of the process keeps it. The announced length tells a continued answer (206) from a
        // whole one.
        if (raw && kept.size() > on_disk && p.expected &&
            std::chrono::steady_clock::now() - last_write >= kUnwrittenBody) {
          const bool continues = offset != 0 && *p.expected + offset == cost;
          if (continues || *p.expected == cost)
            if (auto s = persist(continues); !s) return (write_error = s.error(), false);
        }
        return true;
      };
      if (raw) {
        // Only a 2xx body comes here (a refused answer is collected apart).
        req.sink = [&](std::string_view piece) {
          kept.append(piece);
          return true;
        };
      }
      return req;
    };
    auto r = send_signed(downloader.http, source, *chunk.chunk_url, control, request, false);
    if (!r) return base::fail("Erro ao baixar bloco do jogo", r.error());
    if (!r->success())
      return base::fail("Erro HTTP " + std::to_string(r->status) + " ao baixar bloco " +
                        chunk.sha256);
    if (write_error) return std::unexpected(*write_error);
    if (!r->body) {
      // Cut short (a stop, a stall, a closed connection): what arrived is kept for the next
      // attempt (a write error is ignored: the object is then fetched again).
      if (raw) (void)persist(offset != 0 && r->status == 206);
      return base::fail("Erro ao receber bloco", r->body.error());
    }
    if (!raw) return ObjectBody{std::move(*r->body), false};
    // From the start, or the storage ignored the range: the answer is the whole object.
    if (offset == 0 || r->status != 206) return ObjectBody{std::move(kept), false};
    auto body = read_raw_object(*raw, offset);
    if (!body) return std::unexpected(body.error());
    body->bytes += kept;
    body->resumed = true;
    return body;
  };
  const std::uint64_t held = raw ? held_length(*raw) : 0;
  auto body = transfer(held < cost ? held : 0);
  if (!body) return std::unexpected(body.error());
  auto r = decoded(body->bytes, !caller_hashes || body->resumed);
  buf.body = std::move(body->bytes);  // kept for the next chunk's transfer
  // Bytes kept from an earlier attempt that do not make the chunk are dropped, and the object
  // is fetched again whole.
  if (body->resumed && (!r || r->data.size() != chunk.size ||
                        !content_crypto::digest_text_equal(r->data_sha256, chunk.sha256))) {
    body = transfer(0);
    if (!body) return std::unexpected(body.error());
    r = decoded(body->bytes, !caller_hashes);
    buf.body = std::move(body->bytes);
  }
  return r;
}

}  // namespace

base::Result<FetchedChunk> fetch_chunk(const content::FileChunk& chunk,
                                       const std::optional<LocalRange>& local,
                                       Downloader& downloader, const job::JobControl& control,
                                       const DownloadSource& source) {
  return fetch_chunk_until(chunk, local, downloader, control, source, nullptr);
}

namespace {

// Fetches a chunk list with a bounded window of workers and hands results over in list order.
class OrderedFetcher {
 public:
  // `raw(i)`: where the object of chunks[i] is received.
  OrderedFetcher(const std::vector<content::FileChunk>& chunks, const file_action::Assemble& a,
                 Downloader& d, const job::JobControl& control, const DownloadSource& source,
                 std::function<FilePlace(std::size_t)> raw)
      : chunks_(chunks),
        assemble_(a),
        downloader_(d),
        control_(control),
        source_(source),
        raw_(std::move(raw)) {
    // The first chunk to fetch is signed before the workers race for the signer, so the signing
    // batch starts at the head of the list and covers the chunks after it. A failure here comes
    // back from that chunk's own fetch.
    if (source.signer)
      for (const auto& c : chunks)
        if (c.chunk_url && !local_range(c)) {
          (void)source.signer->sign(*c.chunk_url);
          break;
        }
    std::size_t n = std::min<std::size_t>(std::max<std::size_t>(d.chunk_fetches, 1), chunks.size());
    workers_.emplace(d.runtime, n, [this] { work(); });
  }
  ~OrderedFetcher() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    abandon_ = true;
    cv_.notify_all();
    workers_.reset();
  }
  // Hands a written chunk's buffer back for a later chunk.
  void give_back(std::vector<std::uint8_t> data) {
    std::lock_guard lock(mu_);
    spare_.push_back(std::move(data));
  }
  base::Result<FetchedChunk> next() {
    std::unique_lock lock(mu_);
    wait_for_workers(cv_, lock, *workers_, [this] { return ready_.contains(consumed_); });
    if (!ready_.contains(consumed_))
      return base::fail("Erro ao baixar bloco do jogo", runtime::kShutDownCause);
    auto r = std::move(ready_.at(consumed_));
    ready_.erase(consumed_);
    ++consumed_;
    cv_.notify_all();
    return r;
  }

 private:
  void work() {
    ChunkBuffers buffers;
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] {
          return stop_ || next_ >= chunks_.size() ||
                 next_ < consumed_ + std::max<std::size_t>(downloader_.chunk_fetches, 1);
        });
        if (stop_ || next_ >= chunks_.size()) return;
        i = next_++;
        if (buffers.out.capacity() == 0 && !spare_.empty()) {
          buffers.out = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      const auto& c = chunks_[i];
      auto r = fetch_chunk_until(c, local_range(c), downloader_, control_, source_, &abandon_,
                                 raw_(i), &buffers, /*caller_hashes=*/true);
      std::lock_guard lock(mu_);
      ready_.emplace(i, std::move(r));
      cv_.notify_all();
    }
  }

  // Where the installed copy already holds the chunk, if it does.
  std::optional<LocalRange> local_range(const content::FileChunk& c) const {
    if (assemble_.local_source && assemble_.local_chunks)
      if (auto it = assemble_.local_chunks->find(c.sha256); it != assemble_.local_chunks->end())
        return LocalRange{*assemble_.local_source, it->second.offset, it->second.length};
    return std::nullopt;
  }

  const std::vector<content::FileChunk>& chunks_;
  const file_action::Assemble& assemble_;
  Downloader& downloader_;
  const job::JobControl& control_;
  const DownloadSource& source_;
  const std::function<FilePlace(std::size_t)> raw_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::size_t, base::Result<FetchedChunk>> ready_;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers of written chunks
  std::size_t next_ = 0;
  std::size_t consumed_ = 0;
  bool stop_ = false;
  std::atomic<bool> abandon_{false};
  std::optional<Workers> workers_;  // last: joined before the state they use goes
};

}  // namespace

base::Status assemble_file(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const auto& a = std::get<file_action::Assemble>(f.action);
  namespace nf = platform::no_follow;
  std::error_code ec;
  const FilePlace dest = planned_place(f);
  if (auto s = refuse_links(f); !s) return s;
  auto existing = nf::entry_beneath(dest.root, dest.rel);
  if (!existing) return std::unexpected(existing.error());
  if (existing->kind == nf::EntryKind::file && existing->size == file.size) {
    auto d = content::file_sha256_hex(f.dest);
    if (d && content_crypto::digest_text_equal(d->sha256, file.sha256)) return {};
  }
  if (auto made = make_parent_folders(dest); !made)
    return base::fail(byte_io::explained(
        "Falha ao criar diretório " + f.dest.parent_path().string(), made.error()));
  const FilePlace part = dest.with_suffix(".asm.part");
  // The whole file's digest and each downloaded chunk's, in one pass over the bytes.
  content_crypto::DualSha256 sha;
  const std::vector<content::FileChunk> all =
      file.chunks ? *file.chunks : std::vector<content::FileChunk>{};
  // An earlier attempt's leading chunks stay in the file (checked by their hashes); the rest is
  // fetched after them.
  // (The temporary names were checked for links before any work on this file.)
  const ChunkPrefix kept = verified_chunk_prefix(part.full(), all, &sha);
  auto out = byte_io::FileWriter::open_beneath(
      part.root, part.rel, kept.count > 0 ? byte_io::OpenMode::Append : byte_io::OpenMode::Truncate,
      1 << 20);
  if (!out) return std::unexpected(out.error());
  if (kept.count > 0) {
    if (auto cut = (*out)->truncate(kept.length); !cut)
      return base::fail("Falha ao retomar " + part.full().string(), cut.error());
    for (std::size_t i = 0; i < kept.count; ++i)
      if (!a.local_chunks || !a.local_chunks->contains(all[i].sha256))
        st.bytes_done += content::transfer_size(all[i]);
  }
  job::Throttle throttle(std::chrono::milliseconds(100));
  const std::vector<content::FileChunk> chunks(
      all.begin() + static_cast<std::ptrdiff_t>(kept.count), all.end());
  if (!chunks.empty()) {
    // Each object is received into a file of its own beside the assembly, so that a transfer cut
    // short (even by the end of the process) goes on from its length; it goes once its chunk is
    // written.
    auto raw = [&](std::size_t i) { return chunk_object_place(dest, kept.count + i); };
    OrderedFetcher fetcher(chunks, a, st.downloader, st.control, st.source, raw);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      auto r = fetcher.next();
      if (auto why = st.stop_requested()) {
        (void)(*out)->flush();
        return std::unexpected(*why);
      }
      if (!r) {
        (void)(*out)->flush();
        return std::unexpected(r.error());
      }
      const auto& c = chunks[i];
      const FilePlace object = raw(i);
      sha.update(r->data);
      const std::string chunk_digest = base::encoding::to_hex(sha.finish_second());
      const std::string& digest = r->data_sha256.empty() ? chunk_digest : r->data_sha256;
      if (r->data.size() != c.size || !content_crypto::digest_text_equal(digest, c.sha256)) {
        out->reset();
        fs::remove(part.full(), ec);
        (void)nf::remove_file(object.root, object.rel);
        return base::fail("Falha de integridade no bloco " + c.sha256 + " de " + file.path);
      }
      if (auto s = (*out)->write(r->data.data(), r->data.size()); !s) return s;
      if (r->downloaded) {
        // The chunk reaches the assembly file before its object goes.
        if (auto s = (*out)->flush(); !s) return s;
        (void)nf::remove_file(object.root, object.rel);
      }
      if (r->downloaded) {
        st.bytes_done += content::transfer_size(c);
        st.shared.received(content::transfer_size(c), false);
      }
      fetcher.give_back(std::move(r->data));
      if (throttle.due()) {
        auto rate = st.shared.receive_rate();
        st.report(job::JobPhase::downloading, file.path, rate, rate, true);
      }
    }
  }
  // The last count of the file, which runs beside others: the attempt's total includes it.
  auto rate = st.shared.receive_rate();
  st.report(job::JobPhase::downloading, file.path, rate, rate, true);
  if (auto s = (*out)->close(); !s) return s;
  std::string digest = base::encoding::to_hex(sha.finish_first());
  auto length = nf::entry_beneath(part.root, part.rel);
  if (!length || length->kind != nf::EntryKind::file)
    return base::fail("Falha ao ler o tamanho de " + part.full().string(),
                      length ? base::Error("not a regular file") : length.error());
  if (length->size != file.size || !content_crypto::digest_text_equal(digest, file.sha256)) {
    fs::remove(part.full(), ec);
    return base::fail("Falha na verificação do arquivo montado: " + file.path);
  }
  const std::string what = "Falha ao renomear " + part.full().string();
  auto renamed = nf::rename_beneath(part.root, part.rel, dest.root, dest.rel, what);
  if (!renamed) return std::unexpected(renamed.error());
  if (!*renamed)
    return base::fail(platform::os_error(what, std::make_error_code(std::errc::cross_device_link)));
  return {};
}

}  // namespace halvolauncher::core::downloader
