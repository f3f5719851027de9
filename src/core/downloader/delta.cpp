/*
 * Brings a staged file up to date by fetching its missing chunks one after another and writing
 * each at its own offset. apply_delta runs patch_file and turns its status into a job outcome.
 * Each chunk goes through download, decryption when there is a content key, decompression for a
 * .zst object, then a hash check, and is written after that. Once the loop ends, the file is cut
 * to its length, closed and hashed as a whole.
 */
#include "core/downloader/delta.h"

#include <system_error>

#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content/zstd.h"
#include "core/content_crypto/digest.h"
#include "version.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
http::ClientOptions patcher_options(http::ClientOptions o) {
  o.user_agent = user_agents::kDeltaPatcher;
  return o;
}
}  // namespace

// Keeps a reference to the Downloader, which must outlive the patcher; the HTTP client is the
// patcher's own, built from a copy of the options.
DeltaPatcher::DeltaPatcher(downloader::Downloader& d)
    : downloader(d), http(patcher_options(d.http.options())) {}

namespace {

// Sets stopped_as only when a stop ended the work, so the caller can tell a pause or cancel from a
// failure. The action must hold a Patch, otherwise std::get throws.
base::Status patch_file(DeltaPatcher& patcher, const job::JobControl& control,
                        const downloader::DownloadSource& source,
                        const downloader::PlannedFile& planned, const job::ProgressFn& report,
                        std::optional<job::JobEnd>& stopped_as) {
  const auto& patch = std::get<downloader::file_action::Patch>(planned.action);
  const auto& file = planned.file;
  const std::uint64_t n = patch.missing_chunks.size();
  if (n == 0) return {};
  std::error_code ec;
  const FilePlace dest = downloader::planned_place(planned);
  if (auto s = downloader::refuse_links(planned); !s) return s;
  if (auto made = downloader::make_parent_folders(dest); !made)
    return base::fail(byte_io::explained(
        "Falha ao criar diretório " + planned.dest.parent_path().string(), made.error()));
  auto start = Clock::now();
  // ReadWrite rather than Truncate: bytes outside the missing chunks come from the staged copy and
  // must survive.
  auto out =
      byte_io::FileWriter::open_beneath(dest.root, dest.rel, byte_io::OpenMode::ReadWrite, 1);
  if (!out)
    return base::fail(byte_io::explained(
        "Falha ao abrir arquivo alvo para gravação delta: " + planned.dest.string(), out.error()));

  auto stopped = [&]() -> std::optional<base::Error> {
    if (!control.stop_requested()) return std::nullopt;
    auto outcome = job::JobOutcome::stopped(control, kDeltaCancelledText);
    stopped_as = outcome.end;
    return outcome.error;
  };
  std::uint64_t done = 0;
  std::uint64_t k = 0;
  for (const auto& c : patch.missing_chunks) {
    ++k;
    if (auto why = stopped()) return std::unexpected(*why);
    http::Request req;
    // Returning false aborts a transfer under way, so a stop need not wait for the chunk to end.
    req.progress = [&control](const http::Progress&) { return !control.stop_requested(); };
    // Leaves 65536 bytes above the expected size: a 1000000-byte transfer may reach 1065536.
    req.max_body_bytes = content::transfer_size(c) + (1u << 16);
    std::string what;
    std::vector<std::uint8_t> bytes;
    if (c.chunk_url) {
      auto url = downloader::resolve_object_url(source, *c.chunk_url);
      if (!url) return std::unexpected(url.error());
      req.url = *url;
      auto r = patcher.http.send(std::move(req));
      // Asked before looking at r: a send aborted by the stop would otherwise be reported as a
      // failed download.
      if (auto why = stopped()) return std::unexpected(*why);
      if (!r) return base::fail("Falha ao baixar chunk: " + *c.chunk_url, r.error());
      if (!r->success())
        return base::fail("Erro HTTP " + std::to_string(r->status) + " ao baixar chunk de " +
                          *c.chunk_url);
      if (!r->body) return std::unexpected(r->body.error());
      bytes.assign(r->body->begin(), r->body->end());
      if (source.content_key) {
        auto plain = content_crypto::decrypt_chunk(*source.content_key, *c.chunk_url, bytes);
        if (!plain) return std::unexpected(plain.error());
        bytes = std::move(*plain);
      }
    } else {
      // A byte range of an encrypted object would not be the file's bytes. patch_file in
      // engine.cpp sends such files, and those with a compressed object, to whole_file beforehand.
      if (source.content_key)
        return base::fail("Bloco delta sem objeto próprio em conteúdo criptografado");
      const auto& remote = content::remote_object_path(file);
      auto url = downloader::resolve_object_url(source, remote);
      if (!url) return std::unexpected(url.error());
      // Both ends of an HTTP range are inclusive: offset 1048576 with size 65536 gives
      // bytes=1048576-1114111.
      std::string range =
          "bytes=" + std::to_string(c.offset) + "-" + std::to_string(c.offset + c.size - 1);
      req.url = *url;
      req.max_body_bytes = c.size + (1u << 16);
      req.range = http::Range{c.offset, c.offset + c.size - 1};
      auto r = patcher.http.send(std::move(req));
      if (auto why = stopped()) return std::unexpected(*why);
      if (!r)
        return base::fail("Falha na requisição HTTP Range (" + range + ") para " + remote,
                          r.error());
      // A 200 carries the whole object instead of the range; the chunk's hash check below decides
      // whether its bytes are usable.
      if (r->status != 206 && r->status != 200)
        return base::fail("Servidor não aceitou HTTP Range para chunk delta (HTTP " +
                          std::to_string(r->status) + ") em " + remote);
      if (!r->body) return std::unexpected(r->body.error());
      bytes.assign(r->body->begin(), r->body->end());
    }
    if (c.chunk_url && content::ends_with_zst(*c.chunk_url)) {
      auto plain = content::decode_chunk(bytes, c.size);
      if (!plain) return std::unexpected(plain.error());
      bytes = std::move(*plain);
    }
    // Hashes the decoded bytes before the write, so a damaged chunk does not reach the staged
    // copy. Chunks written earlier stay there.
    auto digest = content_crypto::sha256_hex(bytes);
    if (!content_crypto::digest_text_equal(digest, c.sha256))
      return base::fail("Falha de integridade no bloco delta offset " + std::to_string(c.offset) +
                        "\nEsperado: " + c.sha256 + "\nObtido: " + digest);
    if (auto s = (*out)->write_at(c.offset, bytes); !s) return s;
    done += content::transfer_size(c);
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    if (report) {
      job::JobProgress p{job::JobPhase::downloading_chunks, done, patch.bytes_to_fetch, {}};
      p.detail.file_name = file.path;
      p.detail.file_index = k;
      p.detail.file_count = n;
      // Average since the start, not a recent window: 3000000 bytes after 1.5 s give 2000000 per
      // second.
      p.detail.network_rate = secs > 0 ? std::uint64_t(double(done) / secs) : 0;
      report(p);
    }
  }
  // Drops the old tail when the new version is shorter than the installed one.
  if (auto s = (*out)->truncate(file.size); !s) return s;
  // Closed before the hash below, which reads the file again by its path.
  if (auto s = (*out)->close(); !s) return s;
  if (report) {
    job::JobProgress p{job::JobPhase::verifying, patch.bytes_to_fetch, patch.bytes_to_fetch, {}};
    p.detail.file_name = file.path;
    p.detail.file_index = n;
    p.detail.file_count = n;
    report(p);
  }
  auto digest = content::file_sha256_hex(planned.dest);
  if (!digest) return std::unexpected(digest.error());
  // Also catches differences outside the fetched chunks. Removal matters because stage_plan copies
  // the installed file only when the staged one is missing.
  if (!content_crypto::digest_text_equal(digest->sha256, file.sha256)) {
    // A copy that cannot become the file is dropped: the next attempt starts from a fresh copy.
    fs::remove(planned.dest, ec);
    return base::fail("Falha na validação final do arquivo após aplicar patch delta: " + file.path +
                      "\nEsperado: " + file.sha256 + "\nObtido: " + digest->sha256);
  }
  return {};
}

}  // namespace

job::JobOutcome apply_delta(DeltaPatcher& patcher, const job::JobControl& control,
                            const downloader::DownloadSource& source,
                            const downloader::PlannedFile& planned, const job::ProgressFn& report) {
  std::optional<job::JobEnd> stopped_as;
  auto s = patch_file(patcher, control, source, planned, report, stopped_as);
  if (s) return job::JobOutcome::done();
  if (stopped_as) return {*stopped_as, std::move(s.error())};
  return job::JobOutcome::failed(std::move(s.error()));
}

}  // namespace halvolauncher::core::downloader
