#pragma once

// Decoding a remote image's bytes with Qt's image readers. The picture header check
// (core::media::remote_image::plan_decode) comes first: the format is recognised from the bytes
// alone (PNG, JPEG or WebP), and the size (at most 8,192 px each way) and the memory the decode
// will hold (at most `max_bytes`, never above 256 MiB) are checked before any pixel is decoded. The
// picture is then decoded at its drawn size: a width alone scales a wider picture down to it
// (height rounded down, at least 1); given a box, `decode` scales the picture down to the smallest
// size that still covers the box, aspect kept (the other side rounded up), as a view that fills the
// box crops it; `decode_within` scales a picture larger than the box down to fit inside it (aspect
// kept; the other side rounded down, at least 1). Never enlarged. Readers that can (PNG rows,
// JPEG's DCT) produce that size while they read; the others read the whole picture, which is then
// scaled. The result is 8-bit RGBA, not premultiplied (QImage::Format_RGBA8888).
//
// Blocking and thread-safe: call it on the runtime's blocking pool, never on the UI thread. At
// most half the cores decode at once, and the decodes in flight together hold at most
// kInFlightDecodeBytes (each counted at its plan's bytes); further calls wait their turn, in
// order. Errors: "imagem inválida" with the reader's failure as cause.

#include <QImage>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "core/media/remote_image.h"

namespace halvolauncher::pictures {

// The memory all decodes in flight may hold together: the decoder's limit for one picture, so
// that a flood of pictures costs no more than the largest one may.
inline constexpr std::uint64_t kInFlightDecodeBytes = core::media::remote_image::kMaxDecodeBytes;

base::Result<QImage> decode(std::string_view bytes, std::uint32_t width);
base::Result<QImage> decode(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                            std::uint64_t max_bytes = core::media::remote_image::kMaxDecodeBytes);
base::Result<QImage> decode_within(
    std::string_view bytes, std::uint32_t width, std::uint32_t height,
    std::uint64_t max_bytes = core::media::remote_image::kMaxDecodeBytes);

// The bytes the decodes in flight hold now (by their plans), and the most they held at once
// since the last reset_peak_decode_bytes().
std::uint64_t decode_bytes_in_flight();
std::uint64_t peak_decode_bytes_in_flight();
void reset_peak_decode_bytes();

}  // namespace halvolauncher::pictures
