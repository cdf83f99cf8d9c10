/*
 * Checks how SDL key presses and typed text become KeyEntry values, and how a held key repeats. A
 * key either has a fixed entry or yields none and leaves its character to the text. KeyRepeater is
 * handed the time by its caller, so the tests walk a made-up clock through press, emitDue and
 * release with no waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/key_translation.h"
#include "platform/shared/key_repeat.h"

namespace vs {
namespace {

bool same(KeyEntry a, KeyEntry b) {
  return a.code == b.code && a.scan == b.scan;
}

// Entries carry either a character code or, for arrows and function keys, code 0 with a scan code.
// Ctrl+C gives 3, C being the third letter.
TEST(KeyTranslation, KeysWithFixedEntries) {
  struct Case {
    SDL_Keycode key;
    uint16_t mod;
    KeyEntry entry;
  } cases[] = {
      {SDLK_RETURN, 0, {13, 0}},
      {SDLK_KP_ENTER, 0, {13, 0}},
      {SDLK_ESCAPE, 0, {27, 0}},
      {SDLK_SPACE, KMOD_SHIFT, {32, 0}},
      {SDLK_BACKSPACE, 0, {8, 0}},
      {SDLK_TAB, 0, {9, 0}},
      {SDLK_UP, 0, {0, 'H'}},
      {SDLK_DOWN, 0, {0, 'P'}},
      {SDLK_LEFT, KMOD_SHIFT, {0, 'K'}},
      {SDLK_RIGHT, 0, {0, 'M'}},
      {SDLK_HOME, 0, {0, 'G'}},
      {SDLK_END, 0, {0, 'O'}},
      {SDLK_PAGEUP, 0, {0, 'I'}},
      {SDLK_PAGEDOWN, 0, {0, 'Q'}},
      {SDLK_INSERT, 0, {0, 'R'}},
      {SDLK_DELETE, 0, {0, 'S'}},
      {SDLK_F1, 0, {0, 0x3B}},
      {SDLK_F10, 0, {0, 0x44}},
      {SDLK_c, KMOD_LCTRL, {3, 0}},
  };
  for (const Case& c : cases) {
    const auto e = fixedKeyEntry(c.key, c.mod);
    ASSERT_TRUE(e.has_value()) << SDL_GetKeyName(c.key);
    EXPECT_TRUE(same(*e, c.entry)) << SDL_GetKeyName(c.key);
  }
  // Keys that type their character leave it to the text.
  for (SDL_Keycode k : {SDLK_m, SDLK_1, SDLK_SLASH})
    EXPECT_FALSE(fixedKeyEntry(k, KMOD_SHIFT).has_value());
}

TEST(KeyTranslation, TextBecomesCodePage437Entries) {
  struct Case {
    const char* text;
    // The literals below are split before d because a hex escape takes in every hex digit that
    // follows, so \x96d would be read as one character.
    std::string codes;
  } cases[] = {
      {"M", "M"},
      {"a1?", "a1?"},
      {"\xC3\xA9", "\x82"},  // e acute
      {"\xC3\x96"
       "d",
       "\x99"
       "d"},                 // O with diaeresis
      {"\xE2\x82\xAC", ""},  // the euro sign has no byte
      {"\x01\x7F", ""},      // control characters
      {"\xC3x", "x"},        // a broken sequence loses only itself
  };
  for (const Case& c : cases) {
    std::string got;
    forEachTextEntry(c.text, [&](KeyEntry e) {
      EXPECT_NE(e.code, 0);
      got += e.code;
    });
    EXPECT_EQ(got, c.codes) << c.text;
  }
}

TEST(KeyRepeat, RepeatsAfterHalfASecondTenPointNineTimesASecond) {
  constexpr int64_t ms = 1'000'000;
  KeyRepeater r;
  const KeyEntry right{0, 'M'};
  r.press(7, right, 1000 * ms);
  std::vector<KeyEntry> got;
  const auto collect = [&](KeyEntry e) { got.push_back(e); };
  r.emitDue(1499 * ms, collect);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(r.nextDue(), 1500 * ms);
  r.emitDue(1500 * ms, collect);
  EXPECT_EQ(got.size(), 1u);
  r.emitDue(1591 * ms, collect);  // the next one is due 91.7 ms later
  EXPECT_EQ(got.size(), 1u);
  r.emitDue(1592 * ms, collect);
  EXPECT_EQ(got.size(), 2u);
  // Repeats fall due at 1500 ms and every 91.7 ms after that: the eleventh comes at about 2417 ms,
  // the twelfth not before 2509 ms.
  r.emitDue(2500 * ms, collect);  // a second of repeats: 1 + 10.9 of them
  EXPECT_EQ(got.size(), 11u);
  for (const KeyEntry& e : got) EXPECT_TRUE(same(e, right));

  r.release(8);  // another key: no effect
  EXPECT_TRUE(r.nextDue().has_value());
  r.release(7);
  EXPECT_FALSE(r.nextDue().has_value());
}

TEST(KeyRepeat, TheKeyPressedLastRepeatsAndFocusLossReleasesAll) {
  constexpr int64_t ms = 1'000'000;
  KeyRepeater r;
  std::vector<KeyEntry> got;
  r.press(1, KeyEntry{'a', 0}, 0);
  r.press(2, KeyEntry{'b', 0}, 300 * ms);
  // The second key starts its own half second at 300 ms, so it is due at 800 ms and next at about
  // 892 ms. Had the first key gone on repeating from 500 ms, got would hold more than one entry.
  r.emitDue(850 * ms, [&](KeyEntry e) { got.push_back(e); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 'b');
  r.release(1);  // the earlier key no longer repeats anyway
  EXPECT_TRUE(r.nextDue().has_value());
  r.releaseAll();
  EXPECT_FALSE(r.nextDue().has_value());

  // Far behind (the program was busy): only a bounded burst.
  r.press(3, KeyEntry{'c', 0}, 0);
  got.clear();
  r.emitDue(3600'000 * ms, [&](KeyEntry e) { got.push_back(e); });
  EXPECT_EQ(static_cast<int64_t>(got.size()), KeyRepeater::kMostRepeatsAtOnce);
  got.clear();
  // The same time again gives nothing: repeats beyond the limit are dropped, not kept for the next
  // call.
  r.emitDue(3600'000 * ms, [&](KeyEntry e) { got.push_back(e); });
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace vs
