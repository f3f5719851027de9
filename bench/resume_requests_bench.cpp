// Requests at the resume of a chunked download after the process that ran it was killed. A
// child process assembles a 24 MiB file of encrypted, compressed chunk objects from a loopback
// server that sends every object slowly (eight in flight); it is killed (SIGKILL) once several
// objects have arrived and the next ones are partly received. The engine then resumes in this
// process with the same staging folder against a quick server.
//   resume_requests_bench
// Prints the objects the resume still needed, the requests it made (with a Range header and
// without), and the object bytes it was sent against the bytes the kill had left missing (the
// needed objects less what staging held of them) and against the needed objects' size, then
// "resume_requests_bench: ratio <sent / missing> (target <= 1.01)"; exit 0 when met and the
// installed file is the packed one.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "core/content/zstd.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/engine.h"
#include "core/runtime.h"
#include "support/content_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace hl = halvolauncher;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using halvotest::Bytes;

namespace {

hl::core::content_crypto::ContentKey key() {
  hl::core::content_crypto::ContentKey k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return k;
}

std::uint64_t size_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// "bytes=<from>-" -> from; 0 without a Range header.
std::uint64_t range_start(const std::string& range) {
  if (!range.starts_with("bytes=")) return 0;
  return std::strtoull(range.c_str() + 6, nullptr, 10);
}

}  // namespace

int main() {
  const Bytes data = halvotest::noise_bytes(24u << 20, 77);
  auto file = halvotest::manifest_entry("world.pak", data, true, true);
  std::map<std::string, std::string> objects;  // request path -> object
  for (auto& c : *file.chunks) {
    Bytes plain(data.begin() + static_cast<std::ptrdiff_t>(c.offset),
                data.begin() + static_cast<std::ptrdiff_t>(c.offset + c.size));
    auto obj = *hl::core::content_crypto::encrypt_object(key(), *c.chunk_url,
                                                         *hl::core::content::compress(plain, 1));
    c.encrypted_size = obj.size();
    objects["/" + *c.chunk_url] = std::string(obj.begin(), obj.end());
  }
  halvotest::HttpServer server;
  auto serve = [&](bool slow) {
    for (const auto& [path, obj] : objects)
      server.route(path, [obj, slow](const halvotest::ReceivedRequest& q) {
        auto r = halvotest::ranged(q, obj);
        if (slow) {
          r.chunk_size = 64 << 10;
          r.chunk_delay = 20ms;
        }
        return r;
      });
  };
  serve(true);
  halvotest::TempDir dir;
  const fs::path dest = dir / "staging/world.pak";
  std::uint64_t total = 0;
  for (const auto& c : *file.chunks) total += hl::core::content::transfer_size(c);
  const hl::core::downloader::PlannedFile planned{
      file, dest,
      hl::core::downloader::file_action::Assemble{
          std::nullopt, std::make_shared<const hl::core::content::ChunkMap>(), total}};
  auto download = [&] {
    hl::core::runtime::Runtime rt;
    hl::core::downloader::Downloader d(rt);
    hl::core::downloader::DownloadSource source{server.base_url(), nullptr, key()};
    return hl::core::downloader::download_files(d, {}, source, {planned}, total, {});
  };

  const pid_t child = ::fork();
  if (child == 0) {
    auto outcome = download();
    ::_exit(outcome.end == hl::core::job::JobEnd::done ? 0 : 1);
  }
  // Killed once a few objects are written and the next ones are on their way.
  const fs::path assembled = fs::path(dest).concat(".asm.part");
  const auto limit = std::chrono::steady_clock::now() + 120s;
  while (size_or_zero(assembled) < (4u << 20) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);

  // What the kill left: the objects after the written chunks, some of them in part.
  const std::uint64_t kept = size_or_zero(assembled);
  std::size_t needed = 0, partial = 0;
  std::uint64_t missing = 0, needed_bytes = 0;
  for (std::size_t i = 0; i < file.chunks->size(); ++i) {
    const auto& c = (*file.chunks)[i];
    if (c.offset + c.size <= kept) continue;
    ++needed;
    const std::uint64_t cost = hl::core::content::transfer_size(c);
    needed_bytes += cost;
    const std::uint64_t held = std::min<std::uint64_t>(
        size_or_zero(fs::path(dest).concat(".c" + std::to_string(i) + ".part")), cost);
    partial += held > 0;
    missing += cost - held;
  }

  serve(false);
  const std::size_t before = server.received().size();
  auto outcome = download();
  const auto received = server.received();
  std::size_t requests = 0, ranged = 0;
  std::uint64_t sent = 0;
  for (std::size_t i = before; i < received.size(); ++i) {
    const auto& q = received[i];
    auto it = objects.find(q.path);
    if (it == objects.end()) continue;
    ++requests;
    const std::uint64_t from = range_start(q.header("range"));
    ranged += from != 0;
    sent += it->second.size() - std::min<std::uint64_t>(from, it->second.size());
  }
  const bool exact =
      outcome.end == hl::core::job::JobEnd::done && halvotest::read_bytes(dest) == data;
  std::printf("%zu chunk objects, killed with %llu bytes assembled\n", objects.size(),
              static_cast<unsigned long long>(kept));
  std::printf("  %-48s %9zu (%zu received in part at the kill)\n", "objects the resume needed",
              needed, partial);
  std::printf("  %-48s %9zu (%zu with a Range header)\n", "requests at the resume", requests,
              ranged);
  std::printf("  %-48s %9.2f MiB of %.2f MiB missing (%.2f MiB in the needed objects)\n",
              "object bytes sent at the resume", static_cast<double>(sent) / 1048576.0,
              static_cast<double>(missing) / 1048576.0,
              static_cast<double>(needed_bytes) / 1048576.0);
  if (!exact) std::printf("the resumed file is not the packed one\n");
  const double ratio = missing ? static_cast<double>(sent) / static_cast<double>(missing) : 1.0;
  return halvobench::report_ratio("resume_requests_bench", ratio, "<=", 1.01, !exact);
}
