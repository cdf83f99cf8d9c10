/*
 * Draws the machine's screen afresh into memory, scales it to the wanted size and writes it as a
 * PNG file. The folder is made first, so a folder that cannot be had costs no drawing. Each
 * failure returns an empty path and puts its cause in the caller's string.
 */
#include "platform/desktop/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/desktop/user_folders.h"
#include "platform/shared/picture_scaler.h"

namespace vs {

namespace fs = std::filesystem;

std::string screenshotFolder() {
  const fs::path base =
      userFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"), "Pictures");
  if (base.empty()) return "";
  return (base / "Voidskimmer").string();
}

PictureSize screenshotSize(PictureSize shown) {
  // Either side being too small is enough: 1920x900 gives 1280x960, not 1920x960.
  if (shown.width < 1280 || shown.height < 960) return {1280, 960};
  return shown;
}

std::string saveScreenshot(const DisplayState& d, PictureSize size, const std::string& folder,
                           std::time_t when, std::string& failure) {
  const PictureSize source = pictureSize(d);
  if (folder.empty()) {
    failure = "no folder for pictures (HOME is not set, or not a whole path)";
    return "";
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    failure = "cannot make " + folder + ": " + error.message();
    return "";
  }
  // Widened to size_t before multiplying, so the product is not computed in int.
  std::vector<uint32_t> picture(static_cast<size_t>(source.width) * source.height);
  renderPicture(d, picture.data());
  PictureScaler scaler;
  scaler.configure(size.width, size.height, source);
  std::vector<uint32_t> canvas(static_cast<size_t>(size.width) * size.height);
  std::vector<PictureScaler::Band> bands;
  scaler.draw(picture.data(), ChangedSpans{}, true, canvas.data(), size.width, bands);

  std::tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "Voidskimmer %Y-%m-%d %H-%M-%S", &local);
  fs::path path = fs::path(folder) / (std::string(stamp) + ".png");
  // The stamp is only as fine as a second, so a second picture within it gets " (2)" and a third "
  // (3)". If the check itself fails, exists() returns false and the loop ends with that path.
  for (int n = 2; fs::exists(path, error); ++n)
    path = fs::path(folder) / (std::string(stamp) + " (" + std::to_string(n) + ").png");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory, low byte first
  // A row stride of 0 tells libpng that the rows lie packed, as they do in the canvas. It returns
  // 0 on failure, with the cause in image.message.
  if (png_image_write_to_file(&image, path.c_str(), 0, canvas.data(), 0, nullptr) == 0) {
    failure = "cannot write " + path.string() + ": " + image.message;
    png_image_free(&image);
    return "";
  }
  return path.string();
}

}  // namespace vs
