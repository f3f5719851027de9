#pragma once

// Plain byte streams over files and memory, used by the content pipeline (hashing, chunking,
// decryption, decompression). Every call blocks; one object is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace halvolauncher::core::byte_io {

using Bytes = std::vector<std::uint8_t>;

class MemoryReader;

// A source of bytes. read() fills up to `n` bytes and returns how many it gave; 0 means the end.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) = 0;
  // Reads until `n` bytes arrived or the end came; returns the count.
  base::Result<std::size_t> read_full(std::uint8_t* dst, std::size_t n);
  // The reader as one over bytes in memory, when it is one (whose bytes can be taken uncopied).
  virtual MemoryReader* as_memory() { return nullptr; }
};

// The OS error of the last failed call (errno), as an Error whose message names the failing step
// and its cause ("Espaço insuficiente em disco" for a full disk, else the system's text).
base::Error os_error(const std::string& what);
// A new sentence over a lower file error that keeps the lower sentence readable: `what` + ": " +
// the lower message, with the lower causes (a full disk stays named in what the user reads).
base::Error explained(std::string what, const base::Error& lower);

// A file opened for reading; reads go straight to the file in large pieces (the callers
// hand over buffers of 64 KiB to several MiB).
class FileReader final : public ByteReader {
 public:
  static base::Result<std::unique_ptr<FileReader>> open(const std::filesystem::path& path);
  // The file root/rel, following no link below `root` nor `root` itself (a link there is
  // refused, naming it).
  static base::Result<std::unique_ptr<FileReader>> open_beneath(const std::filesystem::path& root,
                                                                const std::filesystem::path& rel);
  ~FileReader() override;
  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;
  base::Status seek(std::uint64_t offset);
  base::Result<std::uint64_t> size();

 private:
  explicit FileReader(std::FILE* f) : f_(f) {}
  std::FILE* f_;
};

// Bytes in memory, not owned.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> data) : data_(data) {}
  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;
  // Hands out the next `n` bytes without copying (fewer at the end).
  std::span<const std::uint8_t> take(std::size_t n);
  MemoryReader* as_memory() override { return this; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// A reader that stops after `limit` bytes of another reader.
class LimitedReader final : public ByteReader {
 public:
  LimitedReader(ByteReader& inner, std::uint64_t limit) : inner_(inner), left_(limit) {}
  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;

 private:
  ByteReader& inner_;
  std::uint64_t left_;
};

// A scanner's buffer over a stream (the chunkers'): the bytes from offset() on that a scan still
// needs, with the stream read on behind them into a buffer of a fixed capacity.
class ReadWindow {
 public:
  ReadWindow(byte_io::ByteReader& in, std::size_t capacity) : in_(in), buf_(capacity) {}
  // Drops the first `consumed` bytes held (moving the others to the front), then reads until the
  // buffer is full or the stream has ended.
  base::Status refill(std::size_t consumed);
  const std::uint8_t* data() const { return buf_.data(); }
  std::size_t size() const { return end_; }         // the bytes held
  std::uint64_t offset() const { return offset_; }  // the stream's offset of data()[0]
  bool ended() const { return eof_; }               // every byte of the stream has been read

 private:
  byte_io::ByteReader& in_;
  std::vector<std::uint8_t> buf_;
  std::uint64_t offset_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

// A sink of bytes.
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual base::Status write(const std::uint8_t* src, std::size_t n) = 0;
};

// Bytes appended to a vector.
class VectorWriter final : public ByteWriter {
 public:
  explicit VectorWriter(Bytes& out) : out_(out) {}
  base::Status write(const std::uint8_t* src, std::size_t n) override;

 private:
  Bytes& out_;
};

enum class OpenMode { Truncate, Append, ReadWrite };

// A file opened for writing through a buffer of `buffer_size` bytes. flush() writes the buffer
// out; the destructor closes the file without reporting (callers flush first when it matters).
class FileWriter final : public ByteWriter {
 public:
  static base::Result<std::unique_ptr<FileWriter>> open(const std::filesystem::path& path,
                                                        OpenMode mode,
                                                        std::size_t buffer_size = 1 << 20);
  // The file root/rel (its folders must exist), following no link below `root` nor `root`
  // itself: a link there is refused, naming it, and never written through.
  static base::Result<std::unique_ptr<FileWriter>> open_beneath(const std::filesystem::path& root,
                                                                const std::filesystem::path& rel,
                                                                OpenMode mode,
                                                                std::size_t buffer_size = 1 << 20);
  ~FileWriter() override;
  base::Status write(const std::uint8_t* src, std::size_t n) override;
  base::Status flush();
  // Writes at `offset` (flushes first). Only for ReadWrite files.
  base::Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data);
  // Cuts or extends the file to `length` (flushes first).
  base::Status truncate(std::uint64_t length);
  // Flushes and closes; the first error wins.
  base::Status close();

 private:
  FileWriter(std::FILE* f, std::filesystem::path path, std::size_t buffer_size);
  std::FILE* f_;
  std::filesystem::path path_;
  std::unique_ptr<std::uint8_t[]> buf_;  // not value-initialised: small files stay cheap
  std::size_t cap_;
  std::size_t used_ = 0;
};

// A buffer of `n` bytes that are not zeroed first.
inline std::unique_ptr<std::uint8_t[]> raw_buffer(std::size_t n) {
  return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n]);
}

// The bound of read_whole_file unless the caller gives its own.
inline constexpr std::uint64_t kWholeFileMaxBytes = 64ull << 20;
// Reads a whole regular file into memory (platform::whole_file, a final link followed); a file
// above `max_bytes` is refused.
base::Result<Bytes> read_whole_file(const std::filesystem::path& path,
                                    std::uint64_t max_bytes = kWholeFileMaxBytes);
// Writes bytes to `path` through a temporary sibling and a rename.
base::Status write_file_atomic(const std::filesystem::path& path,
                               std::span<const std::uint8_t> data);

}  // namespace halvolauncher::core::byte_io
