#pragma once

// Zstandard for content objects. Decoding is capped: frames that need a window above 128 MiB are
// refused, and output beyond the caller's limit (a chunk's or a file's declared size) is an error,
// so a decompression bomb fails cleanly instead of filling memory or disk.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "core/byte_io.h"

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace halvolauncher::core::content {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kMaxWindowLog = 27;  // 128 MiB

// Decodes one downloaded chunk held in memory into at most `max_size` bytes.
base::Result<Bytes> decode_chunk(std::span<const std::uint8_t> data, std::uint64_t max_size);
// The same into `out`, whose memory is reused (a chunk worker keeps one buffer from chunk to
// chunk instead of mapping a new one each time). On success `out` holds the decoded bytes; on
// failure its contents are unspecified.
base::Status decode_chunk_into(std::span<const std::uint8_t> data, std::uint64_t max_size,
                               Bytes& out);

// A streaming decoder over another reader; at most `max_output` bytes come out.
class ZstdReader final : public byte_io::ByteReader {
 public:
  // Reads the first frame header at once; a bad header or a window over 128 MiB fails here
  // with the decoder's text.
  static base::Result<std::unique_ptr<ZstdReader>> open(byte_io::ByteReader& in,
                                                        std::uint64_t max_output);
  ~ZstdReader() override;
  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;

 private:
  ZstdReader(byte_io::ByteReader& in, std::uint64_t max_output);
  base::Status refill();
  byte_io::ByteReader& in_;
  ZSTD_DCtx* ctx_ = nullptr;
  std::unique_ptr<std::uint8_t[]> inbuf_;  // not cleared: only bytes read into it are used
  std::size_t in_size_;
  std::size_t in_pos_ = 0;
  std::size_t in_end_ = 0;
  bool in_eof_ = false;
  bool frame_done_ = true;       // between frames
  bool output_pending_ = false;  // the last call filled its output: more may be buffered
  std::uint64_t left_;
  bool finished_ = false;
};

// Compression for the content tools.
base::Result<Bytes> compress(std::span<const std::uint8_t> data, int level);
base::Status compress_stream(byte_io::ByteReader& in, byte_io::ByteWriter& out, int level);

}  // namespace halvolauncher::core::content
