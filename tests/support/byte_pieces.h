// Inputs for the chunker tests, built from pieces: runs of zeros, where the content-defined
// chunker never finds a cut, and runs of varied bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvotest {

struct BytePiece {
  bool zeros;
  std::size_t length;
};

// One case of a table: its name and the pieces of its input.
struct BytePieces {
  const char* name;
  std::vector<BytePiece> pieces;
};

// The pieces one after the other; `fill(offset, length)` gives a varied piece's bytes, where
// offset is the piece's place in the input.
template <class Fill>
std::vector<std::uint8_t> join_pieces(const std::vector<BytePiece>& pieces, Fill fill) {
  std::vector<std::uint8_t> data;
  for (const auto& p : pieces) {
    if (p.zeros) {
      data.insert(data.end(), p.length, 0);
    } else {
      auto b = fill(data.size(), p.length);
      data.insert(data.end(), b.begin(), b.end());
    }
  }
  return data;
}

}  // namespace halvotest
