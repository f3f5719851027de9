#include "handlers/images/decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <semaphore>
#include <thread>

#include "core/remote_image.h"

namespace halvolauncher::handlers::remote_image {

namespace limits = core::remote_image;

namespace {

// Decodes running at once: each holds a whole decoded picture (16 MiB for 2048 x 2048), and a
// burst of them on the elastic blocking pool would take every core from the UI thread.
std::counting_semaphore<>& decode_slots() {
  static std::counting_semaphore<> gate(
      static_cast<std::ptrdiff_t>(std::max(1u, std::thread::hardware_concurrency() / 2)));
  return gate;
}

struct SlotGuard {
  SlotGuard() { decode_slots().acquire(); }
  ~SlotGuard() { decode_slots().release(); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;
};

// The size that covers the box with the picture's aspect, or the picture's own when it is not
// larger than that.
QSize covering_size(QSize source, std::uint64_t box_w, std::uint64_t box_h) {
  const auto w = static_cast<std::uint64_t>(source.width());
  const auto h = static_cast<std::uint64_t>(source.height());
  std::uint64_t out_w = box_w;
  std::uint64_t out_h = box_h;
  if (w * box_h >= h * box_w)
    out_w = std::max<std::uint64_t>(box_w, (w * box_h + h - 1) / h);
  else
    out_h = std::max<std::uint64_t>(box_h, (h * box_w + w - 1) / w);
  if (out_w >= w || out_h >= h) return source;
  return {static_cast<int>(out_w), static_cast<int>(out_h)};
}

// How a box bounds the picture: covered (a view that fills the box crops it) or fitted inside.
enum class BoxRule { cover, fit };

core::Result<QImage> decode_boxed(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                                  BoxRule rule);

}  // namespace

core::Result<QImage> decode(std::string_view bytes, std::uint32_t width) {
  return decode_boxed(bytes, width, 0, BoxRule::cover);
}

core::Result<QImage> decode(std::string_view bytes, std::uint32_t width, std::uint32_t height) {
  return decode_boxed(bytes, width, height, BoxRule::cover);
}

core::Result<QImage> decode_within(std::string_view bytes, std::uint32_t width,
                                   std::uint32_t height) {
  return decode_boxed(bytes, width, height, BoxRule::fit);
}

namespace {

// "png", "jpeg" or "webp" from the signature at the start of the bytes; empty for anything else.
QByteArray sniff_format(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (bytes.starts_with("\xFF\xD8")) return "jpeg";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "webp";
  return {};
}

core::Result<QImage> decode_boxed(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                                  BoxRule rule) {
  const auto invalid = [](std::string cause) {
    return core::fail(limits::texts::invalid, std::move(cause));
  };
  if (width == 0) return invalid("requested width 0");
  const QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return invalid("cannot read the bytes");

  // The format is told by the first bytes, as the handlers themselves tell it: asking the reader
  // to decide from the content would load every image plugin (and its libraries) to ask each.
  const QByteArray format = sniff_format(bytes);
  if (format.isEmpty()) return invalid("formato de imagem desconhecido");
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return invalid("image size unreadable");
  if (size.width() > limits::kMaxDimension || size.height() > limits::kMaxDimension)
    return invalid("image of " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " px is above " +
                   std::to_string(limits::kMaxDimension) + " px");
  // The allocation limit is process-wide in Qt; every decode sets the same value.
  QImageReader::setAllocationLimit(limits::kDecoderMemoryMiB);

  SlotGuard slot;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return invalid(reader.errorString().toStdString());
  const auto iw = static_cast<std::uint64_t>(image.width());
  const auto ih = static_cast<std::uint64_t>(image.height());
  if (height > 0 && rule == BoxRule::cover) {
    const QSize target = covering_size(image.size(), width, height);
    if (target != image.size())
      image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (height > 0 && ih > height && ih * width >= iw * height) {
    // Fitted, and the height is the tighter side of the box.
    const auto h = static_cast<std::uint64_t>(height);
    const auto w = std::max<std::uint64_t>(1, h * iw / ih);
    image = image.scaled(static_cast<int>(w), static_cast<int>(h), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  } else if (iw > width) {
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = std::max<std::uint64_t>(1, w * ih / iw);
    image = image.scaled(static_cast<int>(w), static_cast<int>(h), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  }
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return invalid("out of memory while converting the image");
  return image;
}

}  // namespace

}  // namespace halvolauncher::handlers::remote_image
