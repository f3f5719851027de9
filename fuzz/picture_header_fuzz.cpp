// The picture header check. The input's first five bytes are the request: the width and the
// height (two bytes each, little-endian; height 0 is the width alone), then one byte whose bit 0
// picks covering or fitting and bit 1 the small or the whole decode budget. The rest is the
// picture's bytes. A header that reads names a size of at least 1 x 1; a plan that is given
// agrees with the header, keeps the size limits and its budget, and draws the picture at a size
// that obeys the request's rule.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/media/remote_image.h"
#include "fuzz_input.h"

namespace {

namespace ri = halvolauncher::core::media::remote_image;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input input(data, size);
  const std::uint32_t box_w = input.u16();
  const std::uint32_t box_h = input.u16();
  const std::uint8_t choice = input.byte();
  const ri::BoxRule rule = (choice & 1) ? ri::BoxRule::fit : ri::BoxRule::cover;
  const std::uint64_t budget = (choice & 2) ? ri::kSmallPictureDecodeBytes : ri::kMaxDecodeBytes;
  const std::string_view bytes = input.rest_text();

  auto header = ri::read_picture_header(bytes);
  if (header) {
    check(header->width >= 1 && header->height >= 1);
    check(!header->scaled_read || header->whole_bytes == 0);
  } else {
    check(header.error().message() == ri::texts::invalid);
  }

  auto plan = ri::plan_decode(bytes, box_w, box_h, rule, budget);
  if (!plan) {
    check(plan.error().message() == ri::texts::invalid);
    check(!plan.error().causes().empty());
    return 0;
  }
  check(header.has_value() && box_w > 0);
  check(plan->header.format == header->format && plan->header.width == header->width &&
        plan->header.height == header->height);
  const std::uint32_t w = header->width, h = header->height;
  check(w <= ri::kMaxDimension && h <= ri::kMaxDimension);
  check(plan->bytes <= std::min(budget, ri::kMaxDecodeBytes));
  check(!plan->read_at_drawn_size || header->scaled_read);
  check(!(plan->read_at_drawn_size && plan->scale_by_rows));
  check(plan->bytes >= std::uint64_t{plan->width} * plan->height * 4);
  // Never enlarged, never empty.
  check(plan->width >= 1 && plan->height >= 1 && plan->width <= w && plan->height <= h);
  const bool kept = plan->width == w && plan->height == h;
  if (box_h == 0 || rule == ri::BoxRule::fit) {
    check(plan->width <= std::max(box_w, 1u));
    if (box_h > 0) check(plan->height <= box_h);
    if (box_h == 0) check(kept || plan->width == box_w);
  } else if (!kept) {
    check(plan->width >= box_w && plan->height >= box_h);
  }
  return 0;
}
