#include "core/downloader/engine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content/paths.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/decode.h"
#include "core/downloader/delta.h"
#include "core/downloader/transfer.h"
#include "core/header_value.h"
#include "core/logging.h"
#include "version.h"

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
  if (o.user_agent.empty()) o.user_agent = user_agents::kDownloader;
  o.total_timeout.reset();
  if (o.stall_bytes_per_second == 0) o.stall_bytes_per_second = 1;
  o.max_body_bytes = ~std::uint64_t(0);
  return o;
}
}  // namespace

Downloader::Downloader(runtime::Runtime& rt, http::ClientOptions options)
    : http(downloader_options(std::move(options))), runtime(rt) {}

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
  auto value = header_value::bearer(token);
  if (!value) return std::unexpected(std::move(value.error()));
  return http::Headers{{"Authorization", std::move(*value)}};
}

Result<std::vector<PlannedFile>> stage_plan(std::vector<PlannedFile> plan, const fs::path& staging,
                                            const fs::path& game) {
  for (auto& p : plan) {
    auto in_staging = content::safe_join(staging, p.file.path);
    if (!in_staging) return std::unexpected(in_staging.error());
    if (std::holds_alternative<file_action::Patch>(p.action)) {
      auto in_game = content::safe_join(game, p.file.path);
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
        if ((a->local_chunks && a->local_chunks->contains(c.sha256)) ||
            !seen.insert(c.sha256).second)
          continue;
        if (c.chunk_url) out.push_back(*c.chunk_url);
      }
  } else {
    out.push_back(content::remote_object_path(p.file));
  }
  return out;
}

job::JobProgress EngineState::record(job::JobPhase phase, std::string file_name,
                                     std::uint64_t network, std::uint64_t disk, bool with_remaining,
                                     std::uint64_t done) const {
  job::JobProgress p;
  p.phase = phase;
  p.done = done;
  p.total = bytes_total;
  p.detail.file_name = std::move(file_name);
  p.detail.file_index = file_index;
  p.detail.file_count = file_count;
  p.detail.network_rate = network;
  p.detail.disk_rate = disk;
  if (with_remaining && network != 0 && done < bytes_total)
    p.detail.remaining_secs = (bytes_total - done) / network;
  return p;
}

std::optional<Error> EngineState::stop_requested() {
  if (!control.stop_requested()) return std::nullopt;
  auto outcome = job::JobOutcome::stopped(control);
  stopped_as = outcome.end;
  return outcome.error;
}

Status EngineState::stop_with(const job::JobOutcome& outcome) {
  if (outcome.end == job::JobEnd::paused || outcome.end == job::JobEnd::cancelled)
    stopped_as = outcome.end;
  return outcome.status();
}

namespace {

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

// One transfer into the raw download file (resumed with a Range request when a shorter one is
// there), each piece also fed to the streaming check when there is one. A 200 answer to a Range
// request carries the whole object: the kept prefix is dropped and the check is ended unfinished
// (the caller decodes the file afterwards).
Status transfer_raw(EngineState& st, const PlannedFile& f, const fs::path& raw, BodyCheck* check,
                    std::uint64_t offset) {
  const std::uint64_t size = content::transfer_size(f.file);
  const std::string remote = content::remote_object_path(f.file);
  auto out = byte_io::FileWriter::open(
      raw, offset != 0 ? byte_io::OpenMode::Append : byte_io::OpenMode::Truncate,
      static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4096, 262144)));
  if (!out) return std::unexpected(out.error());

  const std::uint64_t start_done = st.bytes_done;
  std::uint64_t received = 0;
  job::Throttle throttle(std::chrono::milliseconds(101));
  std::optional<Error> write_error;
  auto stop = [&st] { return st.control.stop_requested(); };
  auto request = [&](std::string url) {
    http::Request req;
    req.url = std::move(url);
    if (offset != 0) req.range = http::Range{offset, std::nullopt};
    req.progress = [&](const http::Progress&) { return !stop(); };
    req.sink = [&](std::string_view piece) {
      if (stop()) return false;
      auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
      if (auto s = (*out)->write(bytes.data(), bytes.size()); !s) {
        write_error = s.error();
        return false;
      }
      if (check) check->feed(bytes);
      received += piece.size();
      st.bytes_done = start_done + offset + received;
      st.receive.add(piece.size());
      st.write.add(piece.size());
      if (throttle.due())
        st.send(st.record(job::JobPhase::downloading, f.file.path, st.receive.rate(),
                          st.write.rate(), true, st.bytes_done));
      return true;
    };
    return req;
  };
  auto r = send_signed(st.downloader.http, st.source, remote, st.control, request, true);
  auto give_up = [&](Error e) -> Status {
    (void)(*out)->flush();
    st.bytes_done = start_done;
    return std::unexpected(std::move(e));
  };
  if (auto why = st.stop_requested()) return give_up(*why);
  if (!r)
    return give_up(
        Error("Erro ao conectar ao servidor de download (" + f.file.path + ")", r.error()));
  if (r->status == 403) return give_up(Error(std::string(kUrlRejectedText)));
  if (!r->success())
    return give_up(Error("Erro HTTP " + std::to_string(r->status) + " ao baixar " + f.file.path));
  if (write_error) return give_up(*write_error);
  if (!r->body) return give_up(Error("Erro ao receber pedaço do download", r->body.error()));
  if (auto s = (*out)->close(); !s) return std::unexpected(s.error());
  if (r->status != 206 && offset != 0) {
    // The server ignored the range: the body is the whole object (decoded again afterwards).
    if (check) check->finish(false);
    if (auto s = drop_prefix(raw, offset); !s) return std::unexpected(s.error());
    st.bytes_done = start_done + received;
  }
  st.send(st.record(job::JobPhase::downloading, f.file.path, st.receive.rate(), st.write.rate(),
                    true, st.bytes_done));
  return {};
}

// Creates the destination's parent folders; true when the destination already holds the file.
Result<bool> prepare_destination(const PlannedFile& f) {
  std::error_code ec;
  fs::create_directories(f.dest.parent_path(), ec);
  if (ec)
    return fail("Falha ao criar diretório pai: " + f.dest.parent_path().string(), ec.message());
  auto size_now = fs::file_size(f.dest, ec);
  if (ec || size_now != f.file.size) return false;
  auto d = content::file_sha256_hex(f.dest);  // a failure to hash counts as a mismatch
  return d && content_crypto::digest_text_equal(d->sha256, f.file.sha256);
}

// The finished output becomes the destination when its digest matches; otherwise it is removed.
Status take_final_name(const PlannedFile& f, const fs::path& output, const std::string& digest) {
  std::error_code ec;
  if (!content_crypto::digest_text_equal(digest, f.file.sha256)) {
    fs::remove(output, ec);
    return fail("Falha na verificação de hash do arquivo: " + f.file.path +
                "\nEsperado: " + f.file.sha256 + "\nObtido: " + digest);
  }
  fs::rename(output, f.dest, ec);
  if (ec)
    return fail("Falha ao renomear " + output.string() + " para " + f.dest.string(), ec.message());
  return {};
}

Status whole_file(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const std::string remote = content::remote_object_path(file);
  std::error_code ec;
  auto in_place = prepare_destination(f);
  if (!in_place) return std::unexpected(in_place.error());
  if (*in_place) {
    st.bytes_done += content::transfer_size(file);
    st.send(st.record(job::JobPhase::verifying, file.path, 0, 0, false, st.bytes_done));
    return {};
  }

  const bool compressed = content::ends_with_zst(remote);
  const bool key = st.source.content_key.has_value();
  fs::path raw = f.dest, output = f.dest;
  raw += key ? ".dl.part" : compressed ? ".zst.part" : ".part";
  output += ".part";

  const bool decode = compressed || key;
  // The encrypted reader needs the object's length up front: without encrypted_size the object
  // is decoded after its download.
  // Small objects are decoded after their download: a checking thread would cost more than it
  // saves.
  const std::uint64_t size = content::transfer_size(file);
  const bool streaming = (!key || file.encrypted_size.has_value()) && size >= (4u << 20);
  std::uint64_t offset = 0;
  auto existing = fs::file_size(raw, ec);
  if (!ec && existing < size) offset = existing;
  std::unique_ptr<BodyCheck> check;
  if (streaming)
    check = std::make_unique<BodyCheck>(
        st.downloader.runtime,
        BodyCheck::Setup{raw, offset, decode ? std::optional<fs::path>(output) : std::nullopt,
                         st.source.content_key, remote, compressed, file.size, size});
  if (auto s = transfer_raw(st, f, raw, check.get(), offset); !s) return s;
  bool tail_ok = check && check->finish(true).has_value();

  Result<content::FileDigest> digest = fail("not hashed");
  if (decode) {
    st.send(st.record(job::JobPhase::decompressing, file.path, 0, 0, false, st.bytes_done));
    auto start = Clock::now();
    if (tail_ok) {
      digest = check->finish(true);
    } else {
      // Decoded again from the start: also reports the decoder's error with its own text.
      if (auto s =
              decode_whole_file(raw, output, st.source.content_key, remote, compressed, file.size);
          !s)
        return s;
      digest = content::file_sha256_hex(output);
      if (!digest) return std::unexpected(digest.error());
    }
    fs::remove(raw, ec);
    double secs =
        tail_ok ? check->seconds() : std::chrono::duration<double>(Clock::now() - start).count();
    st.send(st.record(job::JobPhase::decompressing, file.path, 0,
                      secs <= 0.05 ? file.size : to_rate(double(file.size) / secs), false,
                      st.bytes_done));
  }
  auto hash_start = Clock::now();
  if (!decode) {
    digest = tail_ok ? check->finish(true) : content::file_sha256_hex(output);
    if (!digest) return std::unexpected(digest.error());
  }
  // The check ran while the bytes were written: its throughput is that of the step.
  st.send(st.record(job::JobPhase::verifying, file.path, 0, throughput(file.size, hash_start),
                    false, st.bytes_done));
  return take_final_name(f, output, digest->sha256);
}

}  // namespace

namespace {

// A small whole file: the object is received into memory (a restart costs little, so there is no
// raw file to resume from), decoded and hashed on the way to `dest` + ".part", then renamed.
Status small_whole_file_in_memory(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const std::string remote = content::remote_object_path(file);
  std::error_code ec;
  auto in_place = prepare_destination(f);
  if (!in_place) return std::unexpected(in_place.error());
  if (*in_place) return {};
  auto stop = [&st] { return st.control.stop_requested(); };
  auto request = [&](std::string url) {
    http::Request req;
    req.url = std::move(url);
    req.max_body_bytes = content::transfer_size(file) + (1u << 16);
    req.progress = [&](const http::Progress&) { return !stop(); };
    return req;
  };
  auto r = send_signed(st.downloader.http, st.source, remote, st.control, request, true);
  if (auto why = st.stop_requested()) return std::unexpected(*why);
  if (!r) return fail("Erro ao conectar ao servidor de download (" + file.path + ")", r.error());
  if (r->status == 403) return fail(std::string(kUrlRejectedText));
  if (!r->success())
    return fail("Erro HTTP " + std::to_string(r->status) + " ao baixar " + file.path);
  if (!r->body) return fail("Erro ao receber pedaço do download", r->body.error());
  std::string body = std::move(*r->body);
  fs::path output = f.dest;
  output += ".part";
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto digest =
      decode_stream(std::make_unique<byte_io::MemoryReader>(bytes), body.size(), output,
                    st.source.content_key, remote, content::ends_with_zst(remote), file.size);
  if (!digest) return std::unexpected(digest.error());
  return take_final_name(f, output, digest->sha256);
}

}  // namespace

namespace {

constexpr std::uint64_t kSmallFile = 4u << 20;
constexpr std::size_t kSmallFileWorkers = 8;

bool small_whole_file(const PlannedFile& f) {
  return (std::holds_alternative<file_action::Missing>(f.action) ||
          std::holds_alternative<file_action::Replace>(f.action)) &&
         content::transfer_size(f.file) <= kSmallFile;
}

// A run of small whole files, several at a time: per-file latency (request, file creation,
// rename) dominates them, not bandwidth. Each finished file adds its transfer size and sends
// its "verifying" record from the engine's thread; the error of the first file (in plan order)
// that failed is the result.
Status small_files(EngineState& st, const std::vector<PlannedFile>& plan, std::size_t first,
                   std::size_t end) {
  struct Finished {
    Status status;
    std::optional<job::JobEnd> stopped_as;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::size_t next = first;
  bool failed = false;
  std::map<std::size_t, Finished> done;  // finished, not yet reported
  auto worker = [&] {
    for (;;) {
      std::size_t k;
      {
        std::lock_guard lock(mu);
        if (failed || next >= end) return;
        k = next++;
      }
      ProgressCallback quiet;
      EngineState local{st.downloader, st.control,    st.source, quiet, 0,           st.bytes_total,
                        k + 1,         st.file_count, {},        {},    std::nullopt};
      Status s;
      if (auto why = local.stop_requested())
        s = std::unexpected(*why);
      else
        s = small_whole_file_in_memory(local, plan[k]);
      std::lock_guard lock(mu);
      if (!s) failed = true;
      done.emplace(k, Finished{std::move(s), local.stopped_as});
      cv.notify_all();
    }
  };
  // The run's first object is signed before the workers race for the signer, so the signing
  // batch starts at the head of the run and covers the files after it. A failure here comes
  // back from that file's own transfer.
  if (st.source.signer) (void)st.source.signer->sign(content::remote_object_path(plan[first].file));
  Workers workers(st.downloader.runtime, std::min(kSmallFileWorkers, end - first), worker);
  Status result;
  auto take = [&](Finished& f) {
    result = std::move(f.status);
    if (f.stopped_as) st.stopped_as = f.stopped_as;
  };
  std::unique_lock lock(mu);
  for (std::size_t k = first; k < end; ++k) {
    wait_for_workers(cv, lock, workers, [&] { return done.contains(k) || (failed && next <= k); });
    auto it = done.find(k);
    if (it == done.end()) {
      // Never started: an earlier failure stopped the run, or the runtime shut down.
      if (!failed) result = fail("Erro ao receber pedaço do download", runtime::kShutDownCause);
      break;
    }
    if (!it->second.status) {
      take(it->second);
      failed = true;
      break;
    }
    st.file_index = k + 1;
    st.bytes_done += content::transfer_size(plan[k].file);
    st.send(st.record(job::JobPhase::verifying, plan[k].file.path, 0, 0, false, st.bytes_done));
    done.erase(it);
  }
  if (result) {
    // A failure after the last reported file (another worker's) is the result.
    for (auto& [k, f] : done)
      if (!f.status) {
        take(f);
        break;
      }
  }
  lock.unlock();
  workers.join();
  return result;
}

}  // namespace

namespace {

Status run_plan(EngineState& st, const std::vector<PlannedFile>& plan) {
  for (std::size_t i = 0; i < plan.size(); ++i) {
    st.file_index = i + 1;
    if (auto why = st.stop_requested()) return std::unexpected(*why);
    const auto& f = plan[i];
    if (small_whole_file(f) && i + 1 < plan.size() && small_whole_file(plan[i + 1])) {
      std::size_t end = i;
      while (end < plan.size() && small_whole_file(plan[end])) ++end;
      if (auto s = small_files(st, plan, i, end); !s) return s;
      i = end - 1;
      continue;
    }
    Status s;
    if (auto* patch = std::get_if<file_action::Patch>(&f.action)) {
      bool chunk_without_object =
          std::any_of(patch->missing_chunks.begin(), patch->missing_chunks.end(),
                      [](const content::FileChunk& c) { return !c.chunk_url; });
      // Byte ranges of a compressed or encrypted whole-file object are not the file's bytes.
      bool whole =
          chunk_without_object &&
          (st.source.content_key || content::ends_with_zst(content::remote_object_path(f.file)));
      if (whole) {
        s = whole_file(st, f);
      } else {
        downloader::DeltaPatcher patcher(st.downloader);
        std::uint64_t base = st.bytes_done;
        auto outcome = downloader::apply_delta(
            patcher, st.control, st.source, f, [&](const job::JobProgress& r) {
              std::string name = f.file.path + " [Delta: Bloco " +
                                 std::to_string(r.detail.file_index) + "/" +
                                 std::to_string(r.detail.file_count) + "]";
              if (r.phase == job::JobPhase::verifying)
                st.send(st.record(job::JobPhase::verifying, name, 0, 0, false,
                                  base + patch->bytes_to_fetch));
              else
                st.send(st.record(job::JobPhase::downloading_chunks, name, r.detail.network_rate,
                                  r.detail.network_rate, false, base + r.done));
            });
        s = st.stop_with(outcome);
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

}  // namespace

job::JobOutcome download_files(Downloader& downloader, const job::JobControl& control,
                               const DownloadSource& source, const std::vector<PlannedFile>& plan,
                               std::uint64_t bytes_total, const ProgressCallback& progress) {
  EngineState st{downloader, control,     source, progress, 0,           bytes_total,
                 0,          plan.size(), {},     {},       std::nullopt};
  auto s = run_plan(st, plan);
  if (s) return job::JobOutcome::done();
  if (st.stopped_as) return {*st.stopped_as, std::move(s.error())};
  return job::JobOutcome::failed(std::move(s.error()));
}

}  // namespace halvolauncher::core::downloader
