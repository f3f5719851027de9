#include "pictures/decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace halvolauncher::pictures {

namespace limits = core::media::remote_image;

namespace {

// Decodes running at once: a burst of them on the elastic blocking pool would take every core
// from the UI thread.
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

// The memory of the decodes in flight. A decode waits until its bytes fit beside those running
// (or nothing runs), first come first served, so that a large picture is not starved by small
// ones.
class MemoryGate {
 public:
  void acquire(std::uint64_t bytes) {
    std::unique_lock lock(mu_);
    const std::uint64_t ticket = next_ticket_++;
    cv_.wait(lock, [&] {
      return ticket == serving_ && (in_flight_ == 0 || in_flight_ + bytes <= kInFlightDecodeBytes);
    });
    ++serving_;
    in_flight_ += bytes;
    peak_ = std::max(peak_, in_flight_);
    lock.unlock();
    cv_.notify_all();
  }
  void release(std::uint64_t bytes) {
    {
      std::lock_guard lock(mu_);
      in_flight_ -= bytes;
    }
    cv_.notify_all();
  }
  std::uint64_t in_flight() {
    std::lock_guard lock(mu_);
    return in_flight_;
  }
  std::uint64_t peak() {
    std::lock_guard lock(mu_);
    return peak_;
  }
  void reset_peak() {
    std::lock_guard lock(mu_);
    peak_ = in_flight_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
  std::uint64_t in_flight_ = 0;
  std::uint64_t peak_ = 0;
};

MemoryGate& memory_gate() {
  static MemoryGate gate;
  return gate;
}

struct MemoryGuard {
  explicit MemoryGuard(std::uint64_t bytes) : bytes_(bytes) { memory_gate().acquire(bytes_); }
  ~MemoryGuard() { memory_gate().release(bytes_); }
  MemoryGuard(const MemoryGuard&) = delete;
  MemoryGuard& operator=(const MemoryGuard&) = delete;

 private:
  std::uint64_t bytes_;
};

QByteArray reader_format(limits::PictureFormat format) {
  switch (format) {
    case limits::PictureFormat::png:
      return "png";
    case limits::PictureFormat::jpeg:
      return "jpeg";
    case limits::PictureFormat::webp:
      return "webp";
  }
  return {};
}

// Scales a picture read whole down to `drawn` (not larger either way) by averaging the source
// pixels that fall on each drawn pixel (alpha-weighted), one source row at a time: beside the
// picture only one converted row and one row of sums are held, whatever the picture's format
// (Qt's smooth scaling would first convert the whole picture to 32 bits a pixel).
QImage scale_by_rows(const QImage& source, QSize drawn) {
  const auto w = static_cast<std::uint64_t>(source.width());
  const auto h = static_cast<std::uint64_t>(source.height());
  const auto ow = static_cast<std::uint64_t>(drawn.width());
  const auto oh = static_cast<std::uint64_t>(drawn.height());
  QImage out(drawn, QImage::Format_RGBA8888);
  if (out.isNull()) return out;
  std::vector<std::uint32_t> column(w);     // the drawn column of each source column
  std::vector<std::uint64_t> width_of(ow);  // source columns per drawn column
  for (std::uint64_t x = 0; x < w; ++x) {
    column[x] = static_cast<std::uint32_t>(x * ow / w);
    ++width_of[column[x]];
  }
  std::vector<std::uint64_t> sums(ow * 4);  // premultiplied A, R, G, B per drawn column
  std::uint64_t rows = 0;
  const auto flush_row = [&](std::uint64_t oy) {
    auto* line = out.scanLine(static_cast<int>(oy));
    for (std::uint64_t ox = 0; ox < ow; ++ox) {
      const std::uint64_t n = width_of[ox] * rows;
      const std::uint64_t* s = &sums[ox * 4];
      const std::uint64_t a = (s[0] + n / 2) / n;
      for (int c = 0; c < 3; ++c) {
        // Un-premultiplied: the colour sum over the alpha sum.
        line[ox * 4 + c] = static_cast<uchar>(
            s[0] == 0 ? 0 : std::min<std::uint64_t>(255, (s[c + 1] * 255 + s[0] / 2) / s[0]));
      }
      line[ox * 4 + 3] = static_cast<uchar>(a);
    }
    std::fill(sums.begin(), sums.end(), 0);
    rows = 0;
  };
  std::uint64_t oy = 0;
  for (std::uint64_t y = 0; y < h; ++y) {
    if (y * oh / h != oy) {
      flush_row(oy);
      oy = y * oh / h;
    }
    QImage row(source.constScanLine(static_cast<int>(y)), source.width(), 1, source.bytesPerLine(),
               source.format());
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono ||
        source.format() == QImage::Format_MonoLSB)
      row.setColorTable(source.colorTable());
    row = row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (row.isNull()) return QImage();
    const auto* px = reinterpret_cast<const QRgb*>(row.constScanLine(0));
    for (std::uint64_t x = 0; x < w; ++x) {
      std::uint64_t* s = &sums[column[x] * 4];
      s[0] += static_cast<std::uint64_t>(qAlpha(px[x]));
      s[1] += static_cast<std::uint64_t>(qRed(px[x]));
      s[2] += static_cast<std::uint64_t>(qGreen(px[x]));
      s[3] += static_cast<std::uint64_t>(qBlue(px[x]));
    }
    ++rows;
  }
  flush_row(oy);
  return out;
}

base::Result<QImage> decode_planned(std::string_view bytes, const limits::DecodePlan& plan) {
  const auto invalid = [](std::string cause) {
    return base::fail(limits::texts::invalid, std::move(cause));
  };
  const QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return invalid("cannot read the bytes");

  // The format is the header check's: asking the reader to decide from the content would load
  // every image plugin (and its libraries) to ask each.
  QImageReader reader(&buffer, reader_format(plan.header.format));
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  const QSize source(static_cast<int>(plan.header.width), static_cast<int>(plan.header.height));
  if (reader.size() != source) return invalid("image size unreadable");
  const QSize drawn(static_cast<int>(plan.width), static_cast<int>(plan.height));
  // Only a reader that scales while it reads is given the drawn size, and only for a large
  // picture: the others would read the whole picture and then scale it through a 32-bit copy.
  if (plan.read_at_drawn_size) reader.setScaledSize(drawn);
  // The allocation limit is process-wide in Qt; every decode sets the same value.
  QImageReader::setAllocationLimit(limits::kDecoderMemoryMiB);

  MemoryGuard memory(plan.bytes);
  SlotGuard slot;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return invalid(reader.errorString().toStdString());
  if (image.size() != drawn) {
    image = plan.scale_by_rows
                ? scale_by_rows(image, drawn)
                : image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return invalid("out of memory while converting the image");
  return image;
}

base::Result<QImage> decode_boxed(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                                  limits::BoxRule rule, std::uint64_t max_bytes) {
  auto plan = limits::plan_decode(bytes, width, height, rule, max_bytes);
  if (!plan) return std::unexpected(plan.error());
  return decode_planned(bytes, *plan);
}

}  // namespace

base::Result<QImage> decode(std::string_view bytes, std::uint32_t width) {
  return decode_boxed(bytes, width, 0, limits::BoxRule::cover, limits::kMaxDecodeBytes);
}

base::Result<QImage> decode(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                            std::uint64_t max_bytes) {
  return decode_boxed(bytes, width, height, limits::BoxRule::cover, max_bytes);
}

base::Result<QImage> decode_within(std::string_view bytes, std::uint32_t width,
                                   std::uint32_t height, std::uint64_t max_bytes) {
  return decode_boxed(bytes, width, height, limits::BoxRule::fit, max_bytes);
}

std::uint64_t decode_bytes_in_flight() { return memory_gate().in_flight(); }
std::uint64_t peak_decode_bytes_in_flight() { return memory_gate().peak(); }
void reset_peak_decode_bytes() { memory_gate().reset_peak(); }

}  // namespace halvolauncher::pictures
