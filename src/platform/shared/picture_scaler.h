// Scaling of the picture on the processor, for windows without a graphics
// card behind them: the same result as drawing it by whole factors with
// nearest-neighbour into a stage and the stage with linear filtering into
// the target rectangle (see PictureLayout), but computed only for the rows
// of the picture that changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shared/picture.h"

namespace vs {

class PictureScaler {
 public:
  // A run of canvas rows that was drawn, [firstRow, endRow).
  struct Band {
    int firstRow, endRow;
  };
  // The columns [first, end) of a picture row that changed; none when
  // end <= first.
  struct Span {
    int first = 0, end = 0;
    bool empty() const { return end <= first; }
  };

  // Prepares for a canvas of canvasWidth x canvasHeight and a picture of
  // `source` size. The next draw then has to be given every row.
  void configure(int canvasWidth, int canvasHeight, PictureSize source);
  const PictureLayout& layout() const { return layout_; }
  int canvasWidth() const { return canvasWidth_; }
  int canvasHeight() const { return canvasHeight_; }
  PictureSize source() const { return source_; }

  // Draws into `canvas` (pitch in pixels) what the changes of the picture
  // (one span a picture row) change; `picture` holds the whole picture as
  // 0xAARRGGBB. With `everything`, the whole canvas, black bands included.
  // The canvas rows drawn are added to `drawn`.
  void draw(const uint32_t* picture, const std::vector<Span>& changes, bool everything,
            uint32_t* canvas, int pitch, std::vector<Band>& drawn);

 private:
  struct Tap {
    int first, second;  // picture pixel (column or row) on either side
    int weight;         // of `second`, in 1/256
  };
  static std::vector<Tap> taps(int target, int stage, int factor, int source);
  // The target columns that picture columns [first, end) reach.
  Span targetColumns(Span s) const;
  void scaleRow(const uint32_t* pictureRow, Span columns, uint32_t* out) const;

  int canvasWidth_ = 0, canvasHeight_ = 0;
  PictureSize source_{};
  PictureLayout layout_{};
  std::vector<Tap> columnTaps_, rowTaps_;
  int wholeFactor_ = 0;               // columns a picture pixel fills, when nearest-neighbour only
  std::vector<uint32_t> scaledRows_;  // each picture row scaled to the target width
};

}  // namespace vs
