#include "core/byte_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/no_follow.h"
#include "platform/os_error.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::byte_io {

namespace fs = std::filesystem;

base::Error os_error(const std::string& what) { return platform::os_error(what, errno); }

base::Error explained(std::string what, const base::Error& lower) {
  base::Error e(std::move(what) + ": " + lower.message());
  for (const auto& c : lower.causes()) e.caused_by(c);
  return e;
}

base::Result<std::size_t> ByteReader::read_full(std::uint8_t* dst, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    auto r = read(dst + got, n - got);
    if (!r) return std::unexpected(r.error());
    if (*r == 0) break;
    got += *r;
  }
  return got;
}

base::Result<std::unique_ptr<FileReader>> FileReader::open(const fs::path& path) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::unexpected(os_error("Não foi possível abrir " + path.string()));
  std::setvbuf(f, nullptr, _IONBF, 0);
  return std::unique_ptr<FileReader>(new FileReader(f));
}

base::Result<std::unique_ptr<FileReader>> FileReader::open_beneath(const fs::path& root,
                                                                   const fs::path& rel) {
  auto f =
      platform::no_follow::open_stream_beneath(root, rel, platform::no_follow::StreamMode::read);
  if (!f) return std::unexpected(std::move(f.error()));
  std::setvbuf(*f, nullptr, _IONBF, 0);
  return std::unique_ptr<FileReader>(new FileReader(*f));
}

FileReader::~FileReader() { std::fclose(f_); }

base::Result<std::size_t> FileReader::read(std::uint8_t* dst, std::size_t n) {
  if (n == 0) return 0;
  std::clearerr(f_);  // a file that grew after an end of file reads on
  for (;;) {
    errno = 0;
    std::size_t got = std::fread(dst, 1, n, f_);
    if (got > 0) return got;
    if (std::feof(f_)) return 0;
    if (errno == EINTR) {
      std::clearerr(f_);
      continue;
    }
    return std::unexpected(os_error("Erro de leitura"));
  }
}

base::Status FileReader::seek(std::uint64_t offset) {
  if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0)
    return std::unexpected(os_error("Erro ao posicionar no arquivo"));
  return {};
}

base::Result<std::uint64_t> FileReader::size() {
  long here = std::ftell(f_);
  if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0)
    return std::unexpected(os_error("Erro ao medir o arquivo"));
  long end = std::ftell(f_);
  if (end < 0 || std::fseek(f_, here, SEEK_SET) != 0)
    return std::unexpected(os_error("Erro ao medir o arquivo"));
  return static_cast<std::uint64_t>(end);
}

base::Result<std::size_t> MemoryReader::read(std::uint8_t* dst, std::size_t n) {
  auto s = take(n);
  if (!s.empty()) std::memcpy(dst, s.data(), s.size());
  return s.size();
}

std::span<const std::uint8_t> MemoryReader::take(std::size_t n) {
  std::size_t k = std::min(n, data_.size() - pos_);
  auto s = data_.subspan(pos_, k);
  pos_ += k;
  return s;
}

base::Result<std::size_t> LimitedReader::read(std::uint8_t* dst, std::size_t n) {
  if (left_ == 0) return 0;
  auto r = inner_.read(dst, static_cast<std::size_t>(std::min<std::uint64_t>(n, left_)));
  if (r) left_ -= *r;
  return r;
}

base::Status VectorWriter::write(const std::uint8_t* src, std::size_t n) {
  out_.insert(out_.end(), src, src + n);
  return {};
}

FileWriter::FileWriter(std::FILE* f, fs::path path, std::size_t buffer_size)
    : f_(f), path_(std::move(path)), buf_(raw_buffer(buffer_size)), cap_(buffer_size) {}

base::Result<std::unique_ptr<FileWriter>> FileWriter::open(const fs::path& path, OpenMode mode,
                                                           std::size_t buffer_size) {
  const char* m = mode == OpenMode::Truncate ? "wb" : mode == OpenMode::Append ? "ab" : "r+b";
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), m);
  if (!f && mode == OpenMode::ReadWrite && errno == ENOENT) f = std::fopen(path.c_str(), "w+b");
  if (!f)
    return std::unexpected(os_error("Não foi possível abrir " + path.string() + " para gravação"));
  std::setvbuf(f, nullptr, _IONBF, 0);
  return std::unique_ptr<FileWriter>(
      new FileWriter(f, path, std::max<std::size_t>(buffer_size, 1)));
}

base::Result<std::unique_ptr<FileWriter>> FileWriter::open_beneath(const fs::path& root,
                                                                   const fs::path& rel,
                                                                   OpenMode mode,
                                                                   std::size_t buffer_size) {
  using platform::no_follow::StreamMode;
  const StreamMode m = mode == OpenMode::Truncate ? StreamMode::truncate
                       : mode == OpenMode::Append ? StreamMode::append
                                                  : StreamMode::read_write;
  auto f = platform::no_follow::open_stream_beneath(root, rel, m);
  if (!f) return std::unexpected(std::move(f.error()));
  std::setvbuf(*f, nullptr, _IONBF, 0);
  return std::unique_ptr<FileWriter>(
      new FileWriter(*f, root / rel, std::max<std::size_t>(buffer_size, 1)));
}

FileWriter::~FileWriter() {
  if (f_) std::fclose(f_);
}

base::Status FileWriter::write(const std::uint8_t* src, std::size_t n) {
  if (n == 0) return {};
  if (used_ + n > cap_) {
    if (auto s = flush(); !s) return s;
    if (n >= cap_) {
      errno = 0;
      if (std::fwrite(src, 1, n, f_) != n)
        return std::unexpected(os_error("Erro ao gravar " + path_.string()));
      return {};
    }
  }
  std::memcpy(buf_.get() + used_, src, n);
  used_ += n;
  return {};
}

base::Status FileWriter::flush() {
  if (used_ > 0) {
    errno = 0;
    std::size_t n = used_;
    used_ = 0;
    if (std::fwrite(buf_.get(), 1, n, f_) != n)
      return std::unexpected(os_error("Erro ao gravar " + path_.string()));
  }
  return {};
}

base::Status FileWriter::write_at(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (auto s = flush(); !s) return s;
  if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0)
    return std::unexpected(os_error("Erro ao posicionar em " + path_.string()));
  errno = 0;
  if (std::fwrite(data.data(), 1, data.size(), f_) != data.size())
    return std::unexpected(os_error("Erro ao gravar " + path_.string()));
  return {};
}

base::Status FileWriter::truncate(std::uint64_t length) {
  if (auto s = flush(); !s) return s;
  if (std::fflush(f_) != 0) return std::unexpected(os_error("Erro ao gravar " + path_.string()));
  // The open file itself: its name is not looked up again (it may have become a link).
  return platform::no_follow::truncate_stream(f_, length, path_.string());
}

base::Status FileWriter::close() {
  if (!f_) return {};
  base::Status s = flush();
  errno = 0;
  int rc = std::fclose(f_);
  f_ = nullptr;
  if (s && rc != 0) return std::unexpected(os_error("Erro ao fechar " + path_.string()));
  return s;
}

base::Result<Bytes> read_whole_file(const fs::path& path, std::uint64_t max_bytes) {
  auto text = platform::whole_file::read_text(path, max_bytes, platform::whole_file::Links::follow);
  if (!text) return std::unexpected(std::move(text.error()));
  return Bytes(text->begin(), text->end());
}

base::Status write_file_atomic(const fs::path& path, std::span<const std::uint8_t> data) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    auto w = FileWriter::open(tmp, OpenMode::Truncate, 1);
    if (!w) return std::unexpected(w.error());
    if (auto s = (*w)->write(data.data(), data.size()); !s) return s;
    if (auto s = (*w)->close(); !s) return s;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::string why = ec.message();
    fs::remove(tmp, ec);
    return std::unexpected(
        base::Error("Falha ao renomear " + tmp.string() + " para " + path.string(), why));
  }
  return {};
}

base::Status ReadWindow::refill(std::size_t consumed) {
  if (consumed > 0) {
    std::memmove(buf_.data(), buf_.data() + consumed, end_ - consumed);
    end_ -= consumed;
    offset_ += consumed;
  }
  while (!eof_ && end_ < buf_.size()) {
    auto n = in_.read(buf_.data() + end_, buf_.size() - end_);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) eof_ = true;
    end_ += *n;
  }
  return {};
}

}  // namespace halvolauncher::core::byte_io
