#include "platform/shared/key_text.h"

namespace vs {

uint32_t nextCodePoint(const char*& p) {
  const auto lead = static_cast<uint8_t>(*p++);
  int extra = 0;
  uint32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<uint8_t>(*p);
    if ((next & 0xC0) != 0x80) return 0xFFFD;  // stops before the offending byte
    cp = cp << 6 | (next & 0x3F);
    ++p;
  }
  return cp;
}

}  // namespace vs
