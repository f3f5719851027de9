#include "core/content/zstd.h"

#define ZSTD_STATIC_LINKING_ONLY  // frame header inspection
#include <algorithm>

#include <zstd.h>

namespace halvolauncher::core::content {

namespace {

// Checks the frame header at the start of `data`; empty on success, else the decoder's text.
std::string check_frame_header(std::span<const std::uint8_t> data) {
  ZSTD_frameHeader h;
  std::size_t r = ZSTD_getFrameHeader(&h, data.data(), data.size());
  if (ZSTD_isError(r)) return ZSTD_getErrorName(r);
  if (r > 0) return "truncated frame header";
  if (h.frameType == ZSTD_frame && h.windowSize > (1ull << kMaxWindowLog))
    return "Frame requires too much memory for decoding";
  return {};
}

// The limit plus the one byte that tells "exactly the limit" from "more"; a limit at the top of
// the range (a size read from a manifest) must not wrap to a room of 0.
std::uint64_t one_past(std::uint64_t limit) {
  return limit == ~std::uint64_t(0) ? limit : limit + 1;
}

ZSTD_DCtx* new_dctx() {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  if (ctx) ZSTD_DCtx_setParameter(ctx, ZSTD_d_windowLogMax, kMaxWindowLog);
  return ctx;
}

}  // namespace

base::Status decode_chunk_into(std::span<const std::uint8_t> data, std::uint64_t max_size,
                               Bytes& out) {
  if (auto why = check_frame_header(data); !why.empty())
    return base::fail("Erro ao inicializar descompressor Zstd de chunk: " + why);
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(new_dctx(), ZSTD_freeDCtx);
  if (!ctx) return base::fail("Erro ao inicializar descompressor Zstd de chunk: out of memory");
  // One byte of room beyond the limit tells "exactly the limit" from "more".
  unsigned long long declared = ZSTD_getFrameContentSize(data.data(), data.size());
  std::uint64_t room = one_past(max_size);
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR)
    room = std::min<std::uint64_t>(room, declared + 1);
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(room, 8u << 20)));
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  std::size_t r = 0;
  for (;;) {
    if (o.pos == o.size) {
      out.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(one_past(max_size), out.size() * 2 + 1)));
      o.dst = out.data();
      o.size = out.size();
    }
    r = ZSTD_decompressStream(ctx.get(), &o, &in);
    if (ZSTD_isError(r))
      return base::fail(std::string("Erro ao descompactar chunk Zstd: ") + ZSTD_getErrorName(r));
    if (o.pos > max_size)
      return base::fail("Erro ao descompactar chunk Zstd: output exceeds " +
                        std::to_string(max_size) + " bytes");
    // All input taken and either room left over or the frame done (its output may end exactly
    // at the buffer's end; another call would start reading a next frame that is not there).
    if (in.pos == in.size && (o.pos < o.size || r == 0)) break;
  }
  if (r != 0) return base::fail("Erro ao descompactar chunk Zstd: truncated frame");
  out.resize(o.pos);
  return {};
}

base::Result<Bytes> decode_chunk(std::span<const std::uint8_t> data, std::uint64_t max_size) {
  Bytes out;
  if (auto s = decode_chunk_into(data, max_size, out); !s) return std::unexpected(s.error());
  return out;
}

ZstdReader::ZstdReader(byte_io::ByteReader& in, std::uint64_t max_output)
    : in_(in),
      inbuf_(new std::uint8_t[ZSTD_DStreamInSize()]),
      in_size_(ZSTD_DStreamInSize()),
      left_(max_output) {}

ZstdReader::~ZstdReader() { ZSTD_freeDCtx(ctx_); }

base::Result<std::unique_ptr<ZstdReader>> ZstdReader::open(byte_io::ByteReader& in,
                                                           std::uint64_t max_output) {
  std::unique_ptr<ZstdReader> r(new ZstdReader(in, max_output));
  r->ctx_ = new_dctx();
  if (!r->ctx_) return base::fail("out of memory");
  if (auto s = r->refill(); !s) return std::unexpected(s.error());
  if (r->in_end_ == 0) return base::fail("empty input");
  if (auto why = check_frame_header({r->inbuf_.get(), r->in_end_}); !why.empty())
    return base::fail(why);
  return r;
}

base::Status ZstdReader::refill() {
  if (in_pos_ > 0) {
    std::copy(inbuf_.get() + in_pos_, inbuf_.get() + in_end_, inbuf_.get());
    in_end_ -= in_pos_;
    in_pos_ = 0;
  }
  while (!in_eof_ && in_end_ < in_size_) {
    auto n = in_.read(inbuf_.get() + in_end_, in_size_ - in_end_);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) in_eof_ = true;
    in_end_ += *n;
    if (in_end_ >= in_size_ / 2) break;
  }
  return {};
}

base::Result<std::size_t> ZstdReader::read(std::uint8_t* dst, std::size_t n) {
  if (finished_ || n == 0) return 0;
  // Ask for one byte more than allowed so that an over-long stream is noticed.
  std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(n, one_past(left_)));
  for (;;) {
    if (in_pos_ == in_end_ && !output_pending_) {
      if (auto s = refill(); !s) return std::unexpected(s.error());
      if (in_end_ == 0) {
        if (!frame_done_) return base::fail("truncated zstd frame");
        finished_ = true;
        return 0;
      }
    }
    ZSTD_inBuffer in{inbuf_.get(), in_end_, in_pos_};
    ZSTD_outBuffer o{dst, room, 0};
    std::size_t r = ZSTD_decompressStream(ctx_, &o, &in);
    bool progressed = in.pos > in_pos_ || o.pos > 0;
    in_pos_ = in.pos;
    if (ZSTD_isError(r)) return base::fail(ZSTD_getErrorName(r));
    // A call that did nothing (only asked for more input) leaves the frame state as it was.
    if (progressed) frame_done_ = r == 0;
    output_pending_ = o.pos == o.size;
    if (o.pos > left_)
      return base::fail("output exceeds the declared size of " + std::to_string(left_) + " bytes");
    left_ -= o.pos;
    if (o.pos > 0) return o.pos;
  }
}

base::Result<Bytes> compress(std::span<const std::uint8_t> data, int level) {
  Bytes out(ZSTD_compressBound(data.size()));
  std::size_t r = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
  if (ZSTD_isError(r)) return base::fail(std::string("Erro ao compactar: ") + ZSTD_getErrorName(r));
  out.resize(r);
  return out;
}

base::Status compress_stream(byte_io::ByteReader& in, byte_io::ByteWriter& out, int level) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!ctx) return base::fail("Erro ao compactar: out of memory");
  ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_windowLog, std::min(kMaxWindowLog, 23));
  Bytes ibuf(1 << 20), obuf(ZSTD_CStreamOutSize());
  for (;;) {
    auto n = in.read_full(ibuf.data(), ibuf.size());
    if (!n) return std::unexpected(n.error());
    bool last = *n < ibuf.size();
    ZSTD_inBuffer ib{ibuf.data(), *n, 0};
    for (;;) {
      ZSTD_outBuffer ob{obuf.data(), obuf.size(), 0};
      std::size_t r =
          ZSTD_compressStream2(ctx.get(), &ob, &ib, last ? ZSTD_e_end : ZSTD_e_continue);
      if (ZSTD_isError(r))
        return base::fail(std::string("Erro ao compactar: ") + ZSTD_getErrorName(r));
      if (auto s = out.write(obuf.data(), ob.pos); !s) return s;
      if (last ? r == 0 : ib.pos == ib.size) break;
    }
    if (last) return {};
  }
}

}  // namespace halvolauncher::core::content
