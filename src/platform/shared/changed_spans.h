// The parts of a picture that changed: for each of its rows, none or more
// runs of columns, in order from left to right and apart from each other. All
// the runs live in one vector, each row naming the slice of it that is its
// own, so that finding them again for the next picture allocates nothing
// once the vector has grown to what pictures need.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vs {

// The columns [first, end) of a picture row; none when end <= first.
struct Span {
  int first = 0, end = 0;
  bool empty() const { return end <= first; }
  int width() const { return end - first; }
  bool operator==(const Span&) const = default;
};

class ChangedSpans {
 public:
  // Starts over for a picture of `rows` rows, none of them changed.
  void clear(int rows) {
    spans_.clear();
    rows_.assign(static_cast<size_t>(rows), Slice{});
  }
  // Starts over with every row changed in the columns [0, width).
  void whole(int rows, int width) {
    clear(rows);
    for (int y = 0; y < rows; ++y) setWhole(y, width);
  }
  // Adds a run to row y, to the right of its others. A row's runs are added
  // one after the other, with no other row's in between.
  void add(int y, Span s) {
    Slice& r = rows_[static_cast<size_t>(y)];
    if (r.begin == r.end) r.begin = r.end = static_cast<uint32_t>(spans_.size());
    spans_.push_back(s);
    ++r.end;
  }
  // Makes row y changed in the columns [0, width), whatever it had.
  void setWhole(int y, int width) {
    rows_[static_cast<size_t>(y)] = {static_cast<uint32_t>(spans_.size()),
                                     static_cast<uint32_t>(spans_.size() + 1)};
    spans_.push_back({0, width});
  }

  int rows() const { return static_cast<int>(rows_.size()); }
  std::span<const Span> row(int y) const {
    const Slice r = rows_[static_cast<size_t>(y)];
    return {spans_.data() + r.begin, r.end - r.begin};
  }
  bool changed(int y) const {
    const Slice r = rows_[static_cast<size_t>(y)];
    return r.end != r.begin;
  }

 private:
  struct Slice {
    uint32_t begin = 0, end = 0;
  };
  std::vector<Span> spans_;
  std::vector<Slice> rows_;
};

}  // namespace vs
