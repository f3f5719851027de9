#include "core/downloader/engine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "base/header_value.h"
#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content/paths.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/decode.h"
#include "core/downloader/delta.h"
#include "core/downloader/transfer.h"
#include "core/logging/logging.h"
#include "platform/no_follow.h"
#include "platform/os_error.h"
#include "version.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::downloader"};
constexpr auto kWindow = std::chrono::milliseconds(1500);
// Pieces closer together than this are one sample of the rate window.
constexpr auto kSampleSpan = std::chrono::milliseconds(5);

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
  while (!samples_.empty() && now - samples_.front().first > kWindow) {
    sum_ -= samples_.front().second;
    samples_.pop_front();
  }
}

void RateMeter::add(std::uint64_t n) {
  auto now = Clock::now();
  drop_old(now);
  if (!samples_.empty() && now - samples_.back().first < kSampleSpan)
    samples_.back().second += n;
  else
    samples_.emplace_back(now, n);
  sum_ += n;
}

std::uint64_t RateMeter::rate() {
  auto now = Clock::now();
  drop_old(now);
  if (samples_.empty()) return 0;
  double age = std::max(0.15, std::chrono::duration<double>(now - samples_.front().first).count());
  return to_rate(double(sum_) / age);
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

base::Result<std::string> resolve_object_url(const DownloadSource& source,
                                             const std::string& path) {
  if (source.signer) return source.signer->sign(path);
  if (source.base_url) {
    std::string url = *source.base_url;
    if (url.empty() || url.back() != '/') url += '/';
    return url + path;
  }
  return base::fail("Fonte de download não configurada");
}

base::Result<http::Headers> bearer_headers(std::string_view token) {
  auto value = base::header_value::bearer(token);
  if (!value) return std::unexpected(std::move(value.error()));
  return http::Headers{{"Authorization", std::move(*value)}};
}

base::Result<std::vector<PlannedFile>> stage_plan(std::vector<PlannedFile> plan,
                                                  const fs::path& staging, const fs::path& game) {
  namespace nf = platform::no_follow;
  if (!plan.empty()) {
    std::error_code ec;
    fs::create_directories(staging, ec);  // a link in its place is refused below
  }
  for (auto& p : plan) {
    auto in_staging = content::safe_join(staging, p.file.path);
    if (!in_staging) return std::unexpected(in_staging.error());
    const fs::path rel = in_staging->lexically_relative(staging);
    if (std::holds_alternative<file_action::Patch>(p.action)) {
      // The installed copy that will be patched, copied without following a link on either side.
      auto in_game = content::safe_join(game, p.file.path);
      auto staged = nf::entry_beneath(staging, rel);
      if (!staged) return std::unexpected(staged.error());
      auto installed =
          in_game ? nf::entry_beneath(game, rel) : base::Result<nf::Entry>(nf::Entry{});
      if (!installed) return std::unexpected(installed.error());
      if (staged->kind == nf::EntryKind::missing && installed->kind == nf::EntryKind::file) {
        if (auto made = nf::make_folders_beneath(staging, rel.parent_path()); !made)
          return std::unexpected(made.error());
        if (auto copied =
                nf::copy_beneath(game, rel, staging, rel,
                                 "Falha ao copiar " + in_game->string() + " para o staging");
            !copied)
          return std::unexpected(copied.error());
      }
    }
    p.dest = *in_staging;
    p.root = staging;
  }
  return plan;
}

FilePlace planned_place(const PlannedFile& p) {
  if (!p.root.empty()) {
    fs::path rel = p.dest.lexically_relative(p.root);
    if (!rel.empty() && *rel.begin() != ".." && rel != ".") return FilePlace(p.root, rel);
  }
  // No folder given: the nearest existing folder above the file.
  fs::path root = p.dest.parent_path();
  std::error_code ec;
  while (root.has_relative_path() && !fs::exists(fs::symlink_status(root, ec)))
    root = root.parent_path();
  if (root.empty()) root = ".";
  return FilePlace(root, p.dest.lexically_relative(root));
}

base::Status refuse_links(const PlannedFile& planned) {
  const FilePlace dest = planned_place(planned);
  // The names share their folder: it is walked once for all of them.
  const std::string name = dest.rel.filename().string();
  std::vector<std::string> names{name};
  for (auto suffix : kEngineSuffixes) names.push_back(name + std::string(suffix));
  return platform::no_follow::no_links_at(dest.root, dest.rel.parent_path(), names);
}

base::Status make_parent_folders(const FilePlace& place) {
  return platform::no_follow::make_folders_beneath(place.root, place.rel.parent_path());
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

void SharedProgress::received(std::uint64_t n, bool written) {
  std::lock_guard lock(mu_);
  receive_.add(n);
  if (written) write_.add(n);
}

std::uint64_t SharedProgress::receive_rate() {
  std::lock_guard lock(mu_);
  return receive_.rate();
}

std::uint64_t SharedProgress::write_rate() {
  std::lock_guard lock(mu_);
  return write_.rate();
}

void SharedProgress::send(job::JobProgress p, std::uint64_t share, std::uint64_t& reported,
                          bool with_remaining) {
  std::lock_guard lock(mu_);
  done_ = done_ - reported + share;
  reported = share;
  p.done = done_;
  p.total = bytes_total_;
  if (with_remaining && p.detail.network_rate != 0 && done_ < bytes_total_)
    p.detail.remaining_secs = (bytes_total_ - done_) / p.detail.network_rate;
  if (progress_) progress_(p);
}

void EngineState::report(job::JobPhase phase, std::string file_name, std::uint64_t network,
                         std::uint64_t disk, bool with_remaining) {
  job::JobProgress p;
  p.phase = phase;
  p.detail.file_name = std::move(file_name);
  p.detail.file_index = file_index;
  p.detail.file_count = file_count;
  p.detail.network_rate = network;
  p.detail.disk_rate = disk;
  shared.send(std::move(p), bytes_done, reported, with_remaining);
}

std::optional<base::Error> EngineState::stop_requested() {
  if (!control.stop_requested()) return std::nullopt;
  auto outcome = job::JobOutcome::stopped(control);
  stopped_as = outcome.end;
  return outcome.error;
}

base::Status EngineState::stop_with(const job::JobOutcome& outcome) {
  if (outcome.end == job::JobEnd::paused || outcome.end == job::JobEnd::cancelled)
    stopped_as = outcome.end;
  return outcome.status();
}

namespace {

// Moves bytes [from, end) of the file to its start and cuts it: an answer 200 to a Range request
// carries the whole object, written after the bytes that were kept for resuming.
base::Status drop_prefix(const FilePlace& path, std::uint64_t from) {
  auto in = byte_io::FileReader::open_beneath(path.root, path.rel);
  if (!in) return std::unexpected(in.error());
  auto out =
      byte_io::FileWriter::open_beneath(path.root, path.rel, byte_io::OpenMode::ReadWrite, 1);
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
base::Status transfer_raw(EngineState& st, const PlannedFile& f, const FilePlace& raw,
                          BodyCheck* check, std::uint64_t offset) {
  const std::uint64_t size = content::transfer_size(f.file);
  const std::string remote = content::remote_object_path(f.file);
  auto out = byte_io::FileWriter::open_beneath(
      raw.root, raw.rel, offset != 0 ? byte_io::OpenMode::Append : byte_io::OpenMode::Truncate,
      static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4096, 262144)));
  if (!out) return std::unexpected(out.error());

  const std::uint64_t start_done = st.bytes_done;
  std::uint64_t received = 0;
  job::Throttle throttle(std::chrono::milliseconds(101));
  std::optional<base::Error> write_error;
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
      st.shared.received(piece.size(), true);
      if (throttle.due())
        st.report(job::JobPhase::downloading, f.file.path, st.shared.receive_rate(),
                  st.shared.write_rate(), true);
      return true;
    };
    return req;
  };
  auto r = send_signed(st.downloader.http, st.source, remote, st.control, request, true);
  auto give_up = [&](base::Error e) -> base::Status {
    (void)(*out)->flush();
    st.bytes_done = start_done;
    return std::unexpected(std::move(e));
  };
  // A stop counts while the body is incomplete; a body that arrived whole is kept as the file.
  const bool whole_body = r && r->success() && r->body && !write_error;
  if (!whole_body)
    if (auto why = st.stop_requested()) return give_up(*why);
  if (!r)
    return give_up(
        base::Error("Erro ao conectar ao servidor de download (" + f.file.path + ")", r.error()));
  if (r->status == 403) return give_up(base::Error(std::string(kUrlRejectedText)));
  if (!r->success())
    return give_up(
        base::Error("Erro HTTP " + std::to_string(r->status) + " ao baixar " + f.file.path));
  if (write_error) return give_up(*write_error);
  if (!r->body) return give_up(base::Error("Erro ao receber pedaço do download", r->body.error()));
  if (auto s = (*out)->close(); !s) return std::unexpected(s.error());
  if (r->status != 206 && offset != 0) {
    // The server ignored the range: the body is the whole object (decoded again afterwards).
    if (check) check->finish(false);
    if (auto s = drop_prefix(raw, offset); !s) return std::unexpected(s.error());
    st.bytes_done = start_done + received;
  }
  st.report(job::JobPhase::downloading, f.file.path, st.shared.receive_rate(),
            st.shared.write_rate(), true);
  return {};
}

// Creates the destination's parent folders; true when the destination already holds the file.
// Nothing on the way is followed: a link there, or at the destination, is refused.
base::Result<bool> prepare_destination(const PlannedFile& f) {
  const FilePlace dest = planned_place(f);
  if (auto made = make_parent_folders(dest); !made)
    return base::fail(byte_io::explained(
        "Falha ao criar diretório pai: " + f.dest.parent_path().string(), made.error()));
  if (auto s = refuse_links(f); !s) return std::unexpected(s.error());
  auto there = platform::no_follow::entry_beneath(dest.root, dest.rel);
  if (!there) return std::unexpected(there.error());
  if (there->kind != platform::no_follow::EntryKind::file || there->size != f.file.size)
    return false;
  auto d = content::file_sha256_hex(f.dest);  // a failure to hash counts as a mismatch
  return d && content_crypto::digest_text_equal(d->sha256, f.file.sha256);
}

// prepare_destination; a destination that already holds the file counts as downloaded and
// verified (its bytes done, its verifying step reported): true.
base::Result<bool> count_if_in_place(EngineState& st, const PlannedFile& f) {
  auto in_place = prepare_destination(f);
  if (!in_place || !*in_place) return in_place;
  st.bytes_done += content::transfer_size(f.file);
  st.report(job::JobPhase::verifying, f.file.path, 0, 0, false);
  return true;
}

// The finished output becomes the destination when its digest matches; otherwise it is removed.
// The rename happens in the destination's folder, opened without following links.
base::Status take_final_name(const PlannedFile& f, const FilePlace& output,
                             const std::string& digest) {
  std::error_code ec;
  if (!content_crypto::digest_text_equal(digest, f.file.sha256)) {
    fs::remove(output.full(), ec);
    return base::fail("Falha na verificação de hash do arquivo: " + f.file.path +
                      "\nEsperado: " + f.file.sha256 + "\nObtido: " + digest);
  }
  const FilePlace dest = planned_place(f);
  const std::string what =
      "Falha ao renomear " + output.full().string() + " para " + f.dest.string();
  auto renamed =
      platform::no_follow::rename_beneath(output.root, output.rel, dest.root, dest.rel, what);
  if (!renamed) return std::unexpected(renamed.error());
  if (!*renamed)
    return base::fail(platform::os_error(what, std::make_error_code(std::errc::cross_device_link)));
  return {};
}

// Removes a raw download file that is no longer needed without waiting for the system to drop
// its cached pages, which takes a while for a large file: the name goes at once (a later attempt
// may create a new file under it), and the file's last descriptor, whose closing frees the
// pages, is closed on the blocking pool.
void remove_unhurried(runtime::Runtime& rt, const FilePlace& raw) {
  auto held = byte_io::FileReader::open_beneath(raw.root, raw.rel);
  std::error_code ec;
  fs::remove(raw.full(), ec);
  if (held) (void)rt.spawn_blocking([file = std::move(*held)]() mutable { file.reset(); });
}

// The raw download file of a whole-file object: ".dl.part" with a content key, else ".zst.part"
// for a compressed object, else ".part".
FilePlace raw_file(const EngineState& st, const PlannedFile& f) {
  return planned_place(f).with_suffix(st.source.content_key ? ".dl.part"
                                      : content::ends_with_zst(content::remote_object_path(f.file))
                                          ? ".zst.part"
                                          : ".part");
}

base::Status whole_file(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const std::string remote = content::remote_object_path(file);
  std::error_code ec;
  auto in_place = count_if_in_place(st, f);
  if (!in_place) return std::unexpected(in_place.error());
  if (*in_place) return {};

  const bool compressed = content::ends_with_zst(remote);
  const bool key = st.source.content_key.has_value();
  const FilePlace raw = raw_file(st, f);
  const FilePlace output = planned_place(f).with_suffix(".part");

  const bool decode = compressed || key;
  // The encrypted reader needs the object's length up front: without encrypted_size the object
  // is decoded after its download.
  // Small objects are decoded after their download: a checking thread would cost more than it
  // saves.
  const std::uint64_t size = content::transfer_size(file);
  const bool streaming = (!key || file.encrypted_size.has_value()) && size >= (4u << 20);
  std::uint64_t offset = 0;
  auto existing = platform::no_follow::entry_beneath(raw.root, raw.rel);
  if (!existing) return std::unexpected(existing.error());
  if (existing->kind == platform::no_follow::EntryKind::file && existing->size < size)
    offset = existing->size;
  std::unique_ptr<BodyCheck> check;
  if (streaming)
    check = std::make_unique<BodyCheck>(
        st.downloader.runtime,
        BodyCheck::Setup{raw, offset, decode ? std::optional<FilePlace>(output) : std::nullopt,
                         st.source.content_key, remote, compressed, file.size, size});
  if (auto s = transfer_raw(st, f, raw, check.get(), offset); !s) return s;
  bool tail_ok = check && check->finish(true).has_value();

  base::Result<content::FileDigest> digest = base::fail("not hashed");
  if (decode) {
    st.report(job::JobPhase::decompressing, file.path, 0, 0, false);
    auto start = Clock::now();
    if (tail_ok) {
      digest = check->finish(true);
    } else {
      // Decoded again from the start: also reports the decoder's error with its own text.
      if (auto s =
              decode_whole_file(raw, output, st.source.content_key, remote, compressed, file.size);
          !s)
        return s;
      digest = content::file_sha256_hex(output.full());
      if (!digest) return std::unexpected(digest.error());
    }
    remove_unhurried(st.downloader.runtime, raw);
    double secs =
        tail_ok ? check->seconds() : std::chrono::duration<double>(Clock::now() - start).count();
    st.report(job::JobPhase::decompressing, file.path, 0,
              secs <= 0.05 ? file.size : to_rate(double(file.size) / secs), false);
  }
  auto hash_start = Clock::now();
  if (!decode) {
    digest = tail_ok ? check->finish(true) : content::file_sha256_hex(output.full());
    if (!digest) return std::unexpected(digest.error());
  }
  // The check ran while the bytes were written: its throughput is that of the step.
  st.report(job::JobPhase::verifying, file.path, 0, throughput(file.size, hash_start), false);
  return take_final_name(f, output, digest->sha256);
}

}  // namespace

namespace {

constexpr std::uint64_t kSmallFile = 4u << 20;
constexpr std::size_t kSmallFileWorkers = 8;
constexpr std::size_t kLargeFileWorkers = 2;

bool small_whole_file(const PlannedFile& f) {
  return (std::holds_alternative<file_action::Missing>(f.action) ||
          std::holds_alternative<file_action::Replace>(f.action)) &&
         content::transfer_size(f.file) <= kSmallFile;
}

// A small whole file: the object is received into memory, decoded and hashed on the way to
// `dest` + ".part", then renamed. A transfer that stops early leaves what it received in the
// raw download file, so the next attempt resumes it on the whole-file path with a Range request.
base::Status small_whole_file_in_memory(EngineState& st, const PlannedFile& f) {
  const auto& file = f.file;
  const std::string remote = content::remote_object_path(file);
  const FilePlace raw = raw_file(st, f);
  // Links were refused by run_file just before (prepare_destination looks again once the
  // folders exist).
  auto held = platform::no_follow::entry_beneath(raw.root, raw.rel);
  if (!held) return std::unexpected(held.error());
  if (held->kind != platform::no_follow::EntryKind::missing) return whole_file(st, f);
  auto in_place = count_if_in_place(st, f);
  if (!in_place) return std::unexpected(in_place.error());
  if (*in_place) return {};
  const std::uint64_t size = content::transfer_size(file);
  std::string body;
  body.reserve(static_cast<std::size_t>(size));  // grown only when the server sends more
  job::Throttle throttle(std::chrono::milliseconds(101));
  auto stop = [&st] { return st.control.stop_requested(); };
  auto request = [&](std::string url) {
    body.clear();
    http::Request req;
    req.url = std::move(url);
    req.max_body_bytes = size + (1u << 16);
    req.progress = [&](const http::Progress&) { return !stop(); };
    req.sink = [&](std::string_view piece) {
      if (stop()) return false;
      body.append(piece);
      st.bytes_done = body.size();
      st.shared.received(piece.size(), true);
      if (throttle.due())
        st.report(job::JobPhase::downloading, file.path, st.shared.receive_rate(),
                  st.shared.write_rate(), true);
      return true;
    };
    return req;
  };
  auto r = send_signed(st.downloader.http, st.source, remote, st.control, request, true);
  auto give_up = [&](base::Error e) -> base::Status {
    st.bytes_done = 0;
    return std::unexpected(std::move(e));
  };
  // A stop counts while the body is incomplete; what arrived is kept in the raw download file
  // as the one-at-a-time path keeps it (a write error is ignored).
  const bool whole_body = r && r->success() && r->body;
  if (auto why = whole_body ? std::nullopt : st.stop_requested()) {
    if (!body.empty() && body.size() < size && r && r->success())
      if (auto out =
              byte_io::FileWriter::open_beneath(raw.root, raw.rel, byte_io::OpenMode::Truncate, 1))
        if ((*out)->write(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))
          (void)(*out)->close();
    return give_up(*why);
  }
  if (!r)
    return give_up(
        base::Error("Erro ao conectar ao servidor de download (" + file.path + ")", r.error()));
  if (r->status == 403) return give_up(base::Error(std::string(kUrlRejectedText)));
  if (!r->success())
    return give_up(
        base::Error("Erro HTTP " + std::to_string(r->status) + " ao baixar " + file.path));
  if (!r->body) return give_up(base::Error("Erro ao receber pedaço do download", r->body.error()));
  st.report(job::JobPhase::downloading, file.path, st.shared.receive_rate(), st.shared.write_rate(),
            true);

  const bool compressed = content::ends_with_zst(remote);
  const bool decode = compressed || st.source.content_key;
  if (decode) st.report(job::JobPhase::decompressing, file.path, 0, 0, false);
  auto start = Clock::now();
  const FilePlace output = planned_place(f).with_suffix(".part");
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto digest = decode_stream(std::make_unique<byte_io::MemoryReader>(bytes), body.size(), output,
                              st.source.content_key, remote, compressed, file.size);
  if (!digest) return std::unexpected(digest.error());
  // Decoding, hashing and writing are one pass here: each step reports its throughput.
  const std::uint64_t rate = throughput(file.size, start);
  if (decode) st.report(job::JobPhase::decompressing, file.path, 0, rate, false);
  st.report(job::JobPhase::verifying, file.path, 0, rate, false);
  return take_final_name(f, output, digest->sha256);
}

base::Status patch_file(EngineState& st, const PlannedFile& f, const file_action::Patch& patch) {
  bool chunk_without_object = std::any_of(patch.missing_chunks.begin(), patch.missing_chunks.end(),
                                          [](const content::FileChunk& c) { return !c.chunk_url; });
  // Byte ranges of a compressed or encrypted whole-file object are not the file's bytes.
  if (chunk_without_object &&
      (st.source.content_key || content::ends_with_zst(content::remote_object_path(f.file))))
    return whole_file(st, f);
  downloader::DeltaPatcher patcher(st.downloader);
  auto outcome =
      downloader::apply_delta(patcher, st.control, st.source, f, [&](const job::JobProgress& r) {
        std::string name = f.file.path + " [Delta: Bloco " + std::to_string(r.detail.file_index) +
                           "/" + std::to_string(r.detail.file_count) + "]";
        if (r.phase == job::JobPhase::verifying) {
          st.bytes_done = patch.bytes_to_fetch;
          st.report(job::JobPhase::verifying, name, 0, 0, false);
        } else {
          st.bytes_done = r.done;
          st.report(job::JobPhase::downloading_chunks, name, r.detail.network_rate,
                    r.detail.network_rate, false);
        }
      });
  auto s = st.stop_with(outcome);
  st.bytes_done = s ? patch.bytes_to_fetch : 0;
  return s;
}

base::Status run_file(EngineState& st, const PlannedFile& f) {
  if (auto why = st.stop_requested()) return std::unexpected(*why);
  if (auto s = refuse_links(f); !s) return s;
  if (auto* patch = std::get_if<file_action::Patch>(&f.action)) return patch_file(st, f, *patch);
  if (std::holds_alternative<file_action::Assemble>(f.action)) return assemble_file(st, f);
  if (small_whole_file(f)) return small_whole_file_in_memory(st, f);
  return whole_file(st, f);
}

struct Finished {
  base::Status status;
  std::optional<job::JobEnd> stopped_as;
};

// The ending of an attempt from the endings of its files: a stop the user asked for (with the
// text of the first file it stopped, which names a stopped delta patch), else the first failure
// in plan order.
job::JobOutcome attempt_outcome(const job::JobControl& user,
                                std::vector<std::optional<Finished>>& results) {
  if (user.stop_requested()) {
    auto end = user.stop_end();
    for (auto& r : results)
      if (r && !r->status && r->stopped_as == end) return {end, std::move(r->status.error())};
    return job::JobOutcome::stopped(user);
  }
  for (auto& r : results)
    if (r && !r->status) return job::JobOutcome::failed(std::move(r->status.error()));
  for (auto& r : results)
    if (!r)
      return job::JobOutcome::failed(
          base::Error("Erro ao receber pedaço do download", runtime::kShutDownCause));
  return job::JobOutcome::done();
}

}  // namespace

// Small whole files run several at a time (their cost is per-file latency: request, file creation,
// rename), beside the larger files, which run two at a time so that one file's decoding overlaps
// another's transfer. Each file reports its own records. After the first failure no new file
// starts; the files already running finish.
job::JobOutcome download_files(Downloader& downloader, const job::JobControl& control,
                               const DownloadSource& source, const std::vector<PlannedFile>& plan,
                               std::uint64_t bytes_total, const ProgressCallback& progress) {
  SharedProgress shared(progress, bytes_total);
  std::vector<std::size_t> small, large;
  for (std::size_t k = 0; k < plan.size(); ++k)
    (small_whole_file(plan[k]) ? small : large).push_back(k);

  std::mutex mu;
  bool failed = false;
  std::vector<std::optional<Finished>> results(plan.size());
  auto worker = [&](const std::vector<std::size_t>& queue, std::size_t& next) {
    for (;;) {
      std::size_t k;
      {
        std::lock_guard lock(mu);
        if (failed || next >= queue.size()) return;
        k = queue[next++];
      }
      EngineState st{downloader, control, source, shared, k + 1, plan.size(), 0, 0, std::nullopt};
      base::Status s = run_file(st, plan[k]);
      std::lock_guard lock(mu);
      failed |= !s;
      results[k] = Finished{std::move(s), st.stopped_as};
    }
  };
  // The plan's first object, then the first small one, are signed before the workers race for
  // the signer, so that signing batches start at the head of the plan and of the run of small
  // files and cover what follows. A failure here comes back from that file's own transfer.
  if (source.signer) {
    for (const auto& p : plan)
      if (auto paths = object_paths(p); !paths.empty()) {
        (void)source.signer->sign(paths.front());
        break;
      }
    if (!small.empty())
      (void)source.signer->sign(content::remote_object_path(plan[small.front()].file));
  }
  std::size_t next_small = 0, next_large = 0;
  {
    std::optional<Workers> large_workers, small_workers;
    if (!large.empty())
      large_workers.emplace(downloader.runtime, std::min(kLargeFileWorkers, large.size()),
                            [&] { worker(large, next_large); });
    if (!small.empty())
      small_workers.emplace(downloader.runtime, std::min(kSmallFileWorkers, small.size()),
                            [&] { worker(small, next_small); });
  }
  return attempt_outcome(control, results);
}

}  // namespace halvolauncher::core::downloader
