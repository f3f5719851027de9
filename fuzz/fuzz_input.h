#pragma once

// Taking parameters off the front of a fuzz input; what is left is the data under test.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace halvo_fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

  // The next byte, 0 once the input is used up.
  std::uint8_t byte() {
    if (data_.empty()) return 0;
    std::uint8_t b = data_.front();
    data_ = data_.subspan(1);
    return b;
  }
  // The next two bytes, little-endian.
  std::uint16_t u16() {
    std::uint16_t lo = byte();
    return static_cast<std::uint16_t>(lo | byte() << 8);
  }
  std::span<const std::uint8_t> rest() const { return data_; }
  std::string_view rest_text() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace halvo_fuzz
