// Scaling of the picture on the processor, for windows without a graphics
// card behind them: the same result as drawing it by whole factors with
// nearest-neighbour into a stage and the stage with linear filtering into
// the target rectangle (see PictureLayout), but computed only for the runs
// of the picture's rows that changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shared/changed_spans.h"
#include "platform/shared/screen_pixels.h"

namespace vs {

class PictureScaler {
 public:
  // A rectangle of the canvas that was drawn: the rows [firstRow, endRow),
  // in the columns [firstColumn, endColumn) that any of them was drawn in.
  struct Band {
    int firstRow, endRow, firstColumn, endColumn;
  };

  // Prepares for a canvas of canvasWidth x canvasHeight and a picture of
  // `source` size. The next draw then has to be given every row.
  void configure(int canvasWidth, int canvasHeight, PictureSize source);
  const PictureLayout& layout() const { return layout_; }
  int canvasWidth() const { return canvasWidth_; }
  int canvasHeight() const { return canvasHeight_; }
  PictureSize source() const { return source_; }

  // Draws into `canvas` (pitch in pixels) what the changes of the picture
  // (runs of its rows' columns) change, and only that; `picture` holds the
  // whole picture as 0xAARRGGBB. With `everything`, the whole canvas, black
  // bands included, whatever `changes` holds. The parts of the canvas drawn
  // are added to `drawn`.
  void draw(const uint32_t* picture, const ChangedSpans& changes, bool everything, uint32_t* canvas,
            int pitch, std::vector<Band>& drawn);
  // A picture of palette indices, a byte a pixel, and the colours of the
  // indices; drawn exactly as the picture of those colours, without it.
  struct IndexedPicture {
    const uint8_t* pixels;
    const PaletteColours* colours;
  };
  void draw(IndexedPicture picture, const ChangedSpans& changes, bool everything, uint32_t* canvas,
            int pitch, std::vector<Band>& drawn);

  // Columns of the target rectangle a picture pixel fills, where that is a
  // whole number (0 otherwise: the picture is blended across).
  int factorAcross() const { return wholeFactor_; }

 private:
  struct Tap {
    int first, second;  // picture pixel (column or row) on either side
    int weight;         // of `second`, in 1/256
  };
  static std::vector<Tap> taps(int target, int stage, int factor, int source);
  // Between whole factors across: the target columns that picture columns
  // [first, end) reach.
  Span targetColumns(Span s) const;
  // Where a draw goes: the canvas, with the black around the target
  // rectangle (`canvas`).
  struct Target {
    uint32_t* pixels;
    int pitch;
    int x, y;    // of the target rectangle in them
    int across;  // columns a picture pixel fills in them, with a whole factor across
    bool canvas;
  };
  // `Pixels` gives the picture's rows (row(y)), and a row its pixels' colours
  // ([x]): see the .cpp.
  template <class Pixels>
  void drawFrom(const Pixels& picture, const ChangedSpans& changes, bool everything,
                const Target& target, std::vector<Band>& drawn);
  // Between whole factors across: the target columns `columns` of one
  // picture row, blended across, into its scaled row.
  template <class Row>
  void scaleRow(const Row& pictureRow, Span columns, uint32_t* out) const;
  // With whole factors across: the pixels `pixels` of picture rows `first`
  // and `second` blended by `weight` (0: `first` alone) into the k columns
  // each fills, in `rows` target rows from `out` on (`pitch` apart).
  template <class Row>
  static void drawPixels(const Row& first, const Row& second, int weight, Span pixels, int k,
                         uint32_t* out, int rows, int pitch);
  // The target columns the changes of picture row y reach, into targetSpans_.
  void findTargetSpans(const ChangedSpans& changes, int y);
  // The columns a target row with tap `t` has to draw: the union of the runs
  // of `spans` in the one or two picture rows it reads (joined in rowUnion_).
  std::span<const Span> columnsOfRow(const ChangedSpans& spans, const Tap& t);

  int canvasWidth_ = 0, canvasHeight_ = 0;
  PictureSize source_{};
  PictureLayout layout_{};
  std::vector<Tap> columnTaps_, rowTaps_;
  // For each target row, how many from it on read the same picture rows
  // alike; 0 for the others of such a run.
  std::vector<int> sameRows_;
  int wholeFactor_ = 0;  // columns a picture pixel fills, when nearest-neighbour only
  // Each picture row scaled to the target width, kept only between whole
  // factors across (otherwise target rows are drawn from the picture).
  std::vector<uint32_t> scaledRows_;
  // Between whole factors across, the target columns of each picture row's
  // changes; otherwise only the whole rows of a whole redraw.
  ChangedSpans targetSpans_;
  std::vector<Span> rowUnion_;
};

}  // namespace vs
