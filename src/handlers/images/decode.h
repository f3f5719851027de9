#pragma once

// Decoding a remote image's bytes with Qt's image readers: the format is recognised from the
// bytes alone (PNG, JPEG or WebP), the declared size is checked before any pixel is decoded
// (at most 8,192 px each way, at most 256 MiB of decoder memory), and a picture wider than the
// requested width is scaled down to it (bilinear; height rounded down, at least 1). Given a box
// (width and height), `decode` scales the picture down to the smallest size that still covers
// the box, aspect kept (the other side rounded up), as a view that fills the box crops it;
// `decode_within` scales a picture larger than the box down to fit inside it (aspect kept; the
// other side rounded down, at least 1). Never enlarged. The result is 8-bit RGBA, not
// premultiplied (QImage::Format_RGBA8888).
//
// Blocking and thread-safe: call it on the runtime's blocking pool, never on the UI thread. At
// most half the cores decode at once; further calls wait their turn.
// Errors: "imagem inválida" with the reader's failure as cause.

#include <QImage>
#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace halvolauncher::handlers::remote_image {

core::Result<QImage> decode(std::string_view bytes, std::uint32_t width);
core::Result<QImage> decode(std::string_view bytes, std::uint32_t width, std::uint32_t height);
core::Result<QImage> decode_within(std::string_view bytes, std::uint32_t width,
                                   std::uint32_t height);

}  // namespace halvolauncher::handlers::remote_image
