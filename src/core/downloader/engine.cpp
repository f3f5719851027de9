#include "core/downloader/engine.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <unordered_set>

#include "core/byte_io.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/decode.h"
#include "core/downloader/hashing.h"
#include "core/downloader/paths.h"
#include "core/logging.h"
#include "core/patcher/delta.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::downloader"};
constexpr auto kWindow = std::chrono::milliseconds(1500);

std::uint64_t to_rate(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1.8e19) return ~std::uint64_t(0);
  return static_cast<std::uint64_t>(v);
}

std::uint64_t throughput(std::uint64_t size, Clock::time_point start) {
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  if (secs <= 0.05) return size;
  return to_rate(double(size) / secs);
}

}  // namespace

void RateMeter::drop_old(Clock::time_point now) {
  while (!samples_.empty() && now - samples_.front().first > kWindow) samples_.pop_front();
}

void RateMeter::add(std::uint64_t n) {
  auto now = Clock::now();
  samples_.emplace_back(now, n);
  drop_old(now);
}

std::uint64_t RateMeter::rate() {
  auto now = Clock::now();
  drop_old(now);
  if (samples_.empty()) return 0;
  std::uint64_t sum = 0;
  for (const auto& s : samples_) sum += s.second;
  double age = std::max(0.15, std::chrono::duration<double>(now - samples_.front().first).count());
  return to_rate(double(sum) / age);
}

namespace {
http::ClientOptions downloader_options(http::ClientOptions o) {
  if (o.user_agent.empty()) o.user_agent = "HalvoLauncher/0.1.0";
  o.total_timeout.reset();
  if (o.stall_bytes_per_second == 0) o.stall_bytes_per_second = 1;
  o.max_body_bytes = ~std::uint64_t(0);
  return o;
}
}  // namespace

Downloader::Downloader(http::ClientOptions options) : http(downloader_options(std::move(options))) {}

Result<std::string> resolve_object_url(const DownloadSource& source, const std::string& path) {
  if (source.signer) return source.signer->sign(path);
  if (source.base_url) {
    std::string url = *source.base_url;
    if (url.empty() || url.back() != '/') url += '/';
    return url + path;
  }
  return fail("Fonte de download não configurada");
}

Result<http::Headers> bearer_headers(std::string_view token) {
  std::string value = "Bearer " + std::string(token);
  for (unsigned char c : value)
    if ((c < 0x20 && c != 0x09) || c == 0x7f) return fail("Token inválido para cabeçalho HTTP");
  return http::Headers{{"Authorization", value}};
}

Result<std::vector<PlannedFile>> stage_plan(std::vector<PlannedFile> plan, const fs::path& staging,
                                            const fs::path& game) {
  for (auto& p : plan) {
    auto in_staging = safe_join(staging, p.file.path);
    if (!in_staging) return std::unexpected(in_staging.error());
    if (std::holds_alternative<file_action::Patch>(p.action)) {
      auto in_game = safe_join(game, p.file.path);
      std::error_code ec;
      if (in_game && !fs::exists(*in_staging, ec) && fs::exists(*in_game, ec)) {
        fs::create_directories(in_staging->parent_path(), ec);
        if (!ec && !fs::copy_file(*in_game, *in_staging, fs::copy_options::overwrite_existing, ec))
          ec = std::make_error_code(std::errc::io_error);
        if (ec) {
          fs::remove(*in_staging, ec);
          return fail("Falha ao copiar " + in_game->string() + " para o staging", ec.message());
        }
      }
    }
    p.dest = *in_staging;
  }
  return plan;
}

std::vector<std::string> object_paths(const PlannedFile& p) {
  std::vector<std::string> out;
  if (auto* patch = std::get_if<file_action::Patch>(&p.action)) {
    for (const auto& c : patch->missing_chunks)
      if (c.chunk_url) out.push_back(*c.chunk_url);
  } else if (auto* a = std::get_if<file_action::Assemble>(&p.action)) {
    std::unordered_set<std::string> seen;
    if (p.file.chunks)
      for (const auto& c : *p.file.chunks) {
        if ((a->local_chunks && a->local_chunks->contains(c.sha256)) || !seen.insert(c.sha256).second) continue;
        if (c.chunk_url) out.push_back(*c.chunk_url);
      }
  } else {
    out.push_back(remote_object_path(p.file));
  }
  return out;
}

DownloadProgress EngineState::record(std::string phase, std::string file_name, std::uint64_t network,
                                     std::uint64_t disk, bool with_remaining, std::uint64_t done) const {
  DownloadProgress p;
  p.phase = std::move(phase);
  p.file_name = std::move(file_name);
  p.file_index = file_index;
  p.file_count = file_count;
  p.bytes_done = done;
  p.bytes_total = bytes_total;
  p.network_rate = network;
  p.disk_rate = disk;
  p.fraction = bytes_total == 0 ? 1.0f : std::min(1.0f, float(double(done) / double(bytes_total)));
  if (with_remaining && network != 0 && done < bytes_total) p.remaining_secs = (bytes_total - done) / network;
  return p;
}

std::optional<Error> EngineState::stop_requested() const {
  if (downloader.paused->load()) return Error(std::string(kPausedText));
  if (downloader.cancelled->load()) return Error(std::string(kCancelledText));
  return std::nullopt;
}

namespace {

enum class Outcome { Done, UrlRejected };

// Moves bytes [from, end) of the file to its start and cuts it: an answer 200 to a Range request
// carries the whole object, written after the bytes that were kept for resuming.
Status drop_prefix(const fs::path& path, std::uint64_t from) {
  auto in = byte_io::FileReader::open(path);
  if (!in) return std::unexpected(in.error());
  auto out = byte_io::FileWriter::open(path, byte_io::OpenMode::ReadWrite, 1);
  if (!out) return std::unexpected(out.error());
  std::vector<std::uint8_t> buf(1 << 20);
  if (auto s = (*in)->seek(from); !s) return s;
  std::uint64_t to = 0;
  for (;;) {
    auto n = (*in)->read(buf.data(), buf.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    if (auto s = (*out)->write_at(to, {buf.data(), *n}); !s) return s;
    to += *n;
  }
  if (auto s = (*out)->truncate(to); !s) return s;
  return (*out)->close();
}

// Steps 5 to 10 of the whole-file path: one transfer into the raw download file.
Result<Outcome> transfer_raw(EngineState& st, const PlannedFile& f, const std::string& url, const fs::path& raw) {
  const std::uint64_t size = transfer_size(f.file);
  std::error_code ec;
  std::uint64_t offset = 0;
  auto existing = fs::file_size(raw, ec);
  bool resume = !ec && existing < size;
  if (resume) offset = existing;
  auto out = byte_io::FileWriter::open(raw, resume ? byte_io::OpenMode::Append : byte_io::OpenMode::Truncate, 262144);
  if (!out) return std::unexpected(out.error());

  http::Request req;
  req.url = url;
  if (offset != 0) req.range = http::Range{offset, std::nullopt};
  const std::uint64_t start_done = st.bytes_done;
  std::uint64_t received = 0;
  auto last = Clock::now();
  std::optional<Error> write_error;
  auto stop = [&st] { return st.downloader.paused->load() || st.downloader.cancelled->load(); };
  req.progress = [&](const http::Progress&) { return !stop(); };
  req.sink = [&](std::string_view piece) {
    if (stop()) return false;
    if (auto s = (*out)->write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()); !s) {
      write_error = s.error();
      return false;
    }
    received += piece.size();
    st.bytes_done = start_done + offset + received;
    st.receive.add(piece.size());
    st.write.add(piece.size());
    auto now = Clock::now();
    if (now - last >= std::chrono::milliseconds(101)) {
      st.send(st.record("downloading", f.file.path, st.receive.rate(), st.write.rate(), true, st.bytes_done));
      last = now;
    }
    return true;
  };
  auto r = st.downloader.http.send(std::move(req));
  if (auto why = st.stop_requested()) {
    (void)(*out)->flush();
    st.bytes_done = start_done;
    return std::unexpected(*why);
  }
  if (!r) {
    st.bytes_done = start_done;
    return fail("Erro ao conectar ao servidor de download (" + f.file.path + ")", r.error());
  }
  if (r->status == 403) {
    st.bytes_done = start_done;
    return Outcome::UrlRejected;
  }
  if (!r->success()) {
    st.bytes_done = start_done;
    return fail("Erro HTTP " + std::to_string(r->status) + " ao baixar " + f.file.path);
  }
  if (write_error) {
    (void)(*out)->flush();
    st.bytes_done = start_done;
    return std::unexpected(*write_error);
  }
  if (!r->body) {
    (void)(*out)->flush();
    st.bytes_done = start_done;
    return fail("Erro ao receber pedaço do download", r->body.error());
  }
  if (auto s = (*out)->close(); !s) return std::unexpected(s.error());
  if (r->status != 206 && offset != 0) {
    // The server ignored the range: the body is the whole object.
    if (auto s = drop_prefix(raw, offset); !s) return std::unexpected(s.error());
    st.bytes_done = start_done + received;
  }
  st.send(st.record("downloading", f.file.path, st.receive.rate(), st.write.rate(), true, st.bytes_done));
  return Outcome::Done;
}

Status whole_file(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const std::string remote = remote_object_path(file);
  std::error_code ec;
  fs::create_directories(f.dest.parent_path(), ec);
  if (ec) return fail("Falha ao criar diretório pai: " + f.dest.parent_path().string(), ec.message());

  auto size_now = fs::file_size(f.dest, ec);
  if (!ec && size_now == file.size) {
    auto d = file_sha256_hex(f.dest);
    if (d && content_crypto::digest_text_equal(d->sha256, file.sha256)) {
      st.bytes_done += transfer_size(file);
      st.send(st.record("verifying", file.path, 0, 0, false, st.bytes_done));
      return {};
    }
  }

  const bool compressed = ends_with_zst(remote);
  const bool key = st.source.content_key.has_value();
  fs::path raw = f.dest, output = f.dest;
  raw += key ? ".dl.part" : compressed ? ".zst.part" : ".part";
  output += ".part";

  for (int attempt = 0;; ++attempt) {
    auto url = resolve_object_url(st.source, remote);
    if (!url) return std::unexpected(url.error());
    auto outcome = transfer_raw(st, f, *url, raw);
    if (!outcome) return std::unexpected(outcome.error());
    if (*outcome == Outcome::Done) break;
    if (attempt > 0) return fail(std::string(kUrlRejectedText));
    kLog.info("Presigned URL rejected; re-signing", {{"path", remote}});
    if (st.source.signer) st.source.signer->invalidate(remote);
  }

  if (compressed || key) {
    st.send(st.record("decompressing", file.path, 0, 0, false, st.bytes_done));
    auto start = Clock::now();
    if (auto s = decode_whole_file(raw, output, st.source.content_key, remote, compressed, file.size); !s) return s;
    fs::remove(raw, ec);
    st.send(st.record("decompressing", file.path, 0, throughput(file.size, start), false, st.bytes_done));
  }
  auto start = Clock::now();
  auto digest = file_sha256_hex(output);
  if (!digest) return std::unexpected(digest.error());
  st.send(st.record("verifying", file.path, 0, throughput(file.size, start), false, st.bytes_done));
  if (!content_crypto::digest_text_equal(digest->sha256, file.sha256)) {
    fs::remove(output, ec);
    return fail("Falha na verificação de hash do arquivo: " + file.path + "\nEsperado: " + file.sha256 +
                "\nObtido: " + digest->sha256);
  }
  fs::rename(output, f.dest, ec);
  if (ec) return fail("Falha ao renomear " + output.string() + " para " + f.dest.string(), ec.message());
  return {};
}

}  // namespace

Status download_files(Downloader& downloader, const DownloadSource& source, const std::vector<PlannedFile>& plan,
                      std::uint64_t bytes_total, const ProgressCallback& progress) {
  EngineState st{downloader, source, progress, 0, bytes_total, 0, plan.size(), {}, {}};
  for (std::size_t i = 0; i < plan.size(); ++i) {
    st.file_index = i + 1;
    if (auto why = st.stop_requested()) return std::unexpected(*why);
    const auto& f = plan[i];
    Status s;
    if (auto* patch = std::get_if<file_action::Patch>(&f.action)) {
      bool chunk_without_object = std::any_of(patch->missing_chunks.begin(), patch->missing_chunks.end(),
                                              [](const FileChunk& c) { return !c.chunk_url; });
      // Byte ranges of a compressed or encrypted whole-file object are not the file's bytes.
      bool whole = chunk_without_object && (source.content_key || ends_with_zst(remote_object_path(f.file)));
      if (whole) {
        s = whole_file(st, f);
      } else {
        patcher::DeltaPatcher patcher(downloader);
        std::uint64_t base = st.bytes_done;
        s = patcher::apply_delta(patcher, source, f, [&](const patcher::DeltaReport& r) {
          std::string name = f.file.path + " [Delta: Bloco " + std::to_string(r.k) + "/" + std::to_string(r.n) + "]";
          if (r.verifying)
            st.send(st.record("verifying", name, 0, 0, false, base + patch->bytes_to_fetch));
          else
            st.send(st.record("downloading_chunks", name, r.rate, r.rate, false, base + r.bytes_done));
        });
        if (s) st.bytes_done += patch->bytes_to_fetch;
      }
    } else if (std::holds_alternative<file_action::Assemble>(f.action)) {
      s = assemble_file(st, f);
    } else {
      s = whole_file(st, f);
    }
    if (!s) return s;
  }
  return {};
}

}  // namespace halvolauncher::core::downloader
