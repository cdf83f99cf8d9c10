#include "platform/shared/key_help.h"
#include "platform/shared/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/text.h"
#include "platform/shared/key_text.h"

namespace vs {
namespace {

// A notice's glyphs are 8 pixels wide in a box of 6 on each side, over a
// 4:3 picture 640 glyph pixels wide: 78 characters at most.
constexpr int kNoticeColumns = (640 - 2 * 6) / 8;

KeyHelpKeys withPad(std::vector<Settings::Binding> bindings = {}) {
  return KeyHelpKeys{std::move(bindings), PadButtons{}};
}

// The line of keys names the player's second keys and a plugged-in pad's
// buttons, at the title and at the banner.
TEST(KeyHelp, LineNamesTheBindingsAndThePad) {
  const std::vector<Settings::Binding> wasd{
      {"up", "W"}, {"left", "A"}, {"down", "S"}, {"right", "D"}};
  struct Case {
    KeyHelpKeys keys;
    KeyHelpPhase phase;
    std::string line;
  };
  const Case cases[] = {
      {{},
       KeyHelpPhase::banner,
       "Arrows turn and thrust · Space fires · P pauses · Esc ends · any key starts"},
      {{},
       KeyHelpPhase::title,
       "Arrows turn and thrust · Space fires · P pauses · Esc ends · Tab skips the title"},
      {{wasd, {}},
       KeyHelpPhase::banner,
       "Arrows or W A S D turn and thrust · Space fires · P pauses · Esc ends · any key starts"},
      // Bound in another order, named in the order up, left, down, right.
      {{{{"right", "L"}, {"down", "K"}, {"left", "J"}, {"up", "I"}}, {}},
       KeyHelpPhase::banner,
       "Arrows or I J K L turn and thrust · Space fires · P pauses · Esc ends · any key starts"},
      {{{{"up", "W"}, {"fire", "Left Ctrl"}, {"escape", "Q"}}, {}},
       KeyHelpPhase::banner,
       "Arrows or W for Up turn and thrust · Space or Left Ctrl fires · P pauses · "
       "Esc or Q ends · any key starts"},
      // The same key twice is named once; a game key the help does not
      // name (Enter) changes nothing here.
      {{{{"fire", "X"}, {"fire", "X"}, {"enter", "E"}}, {}},
       KeyHelpPhase::banner,
       "Arrows turn and thrust · Space or X fires · P pauses · Esc ends · any key starts"},
      {withPad(), KeyHelpPhase::banner,
       "Arrows or d-pad turn and thrust · Space or A fires · P pauses · Esc or Back ends · "
       "any key or button starts"},
      {withPad({{"fire", "Left Ctrl"}}), KeyHelpPhase::title,
       "Arrows or d-pad turn and thrust · Space, Left Ctrl or A fires · P pauses · "
       "Esc or Back ends · Tab skips the title"},
      {KeyHelpKeys{wasd, PadButtons{"d-pad", "Cross", "Options", "Share"}}, KeyHelpPhase::banner,
       "Arrows, W A S D or d-pad turn and thrust · Space or Cross fires · P pauses · "
       "Esc or Share ends · any key or button starts"},
  };
  for (const Case& c : cases) EXPECT_EQ(keyHelpLine(c.keys, c.phase), c.line);
  EXPECT_LE(wrapKeyHelp(keyHelpLine({}, KeyHelpPhase::banner), kNoticeColumns).size(), 1u)
      << "the default line fits one notice";
}

TEST(KeyHelp, ClosingLine) {
  EXPECT_EQ(closingKeysLine({}), "Enter leaves · N plays again");
  EXPECT_EQ(closingKeysLine({{{"enter", "E"}}, {}}), "Enter or E leaves · N plays again");
  EXPECT_EQ(closingKeysLine(withPad()), "Enter or Start leaves · N plays again");
  EXPECT_EQ(closingKeysLine({}, true), "Enter leaves · N plays again · U sends the score");
}

// The whole list: every key of the game, of the window and of watching,
// in one column, the player's second keys beside their game key, and the
// controller's buttons only when one is plugged in.
TEST(KeyHelp, ListHasEveryKeyInAColumn) {
  const std::vector<std::string> plain = keyHelpList({});
  std::string all;
  for (const std::string& line : plain) all += line + "\n";
  for (const char* key :
       {"Left, Right", "Up, Down", "Space", "Enter", "Esc", "any key", "P or Pause", "Tab", "M",
        "- and +", "F12", "F11 or Alt+Enter", "N", "U", "F1", "PgDn, PgUp", "Home, End", "."}) {
    EXPECT_NE(all.find("\n  " + std::string(key) + "  "), std::string::npos) << key;
  }
  EXPECT_EQ(all.find("controller"), std::string::npos);
  EXPECT_EQ(plain.front(), "The game's keys:");

  // A key's name may be more than ASCII ("Ö" is two bytes of UTF-8): the
  // column is one of characters.
  const std::vector<std::string> bound =
      keyHelpList(withPad({{"left", "A"}, {"right", "D"}, {"fire", "Ö"}, {"escape", "Left Ctrl"}}));
  std::string rows;
  size_t column = 0;
  for (const std::string& line : bound) {
    rows += line + "\n";
    if (line.rfind("  ", 0) != 0) continue;  // a heading
    const std::string before = line.substr(0, line.find_first_not_of(' ', line.find("  ", 2)));
    const size_t does = utf8ToCp437(before.c_str()).size();
    if (column == 0) column = does;
    EXPECT_EQ(does, column) << line;
  }
  EXPECT_NE(rows.find("  Left or A, Right or D  "), std::string::npos) << rows;
  EXPECT_NE(rows.find("  Space or Ö  "), std::string::npos) << rows;
  EXPECT_NE(rows.find("  Esc or Left Ctrl  "), std::string::npos) << rows;
  EXPECT_NE(rows.find("A game controller:\n  d-pad or left stick  "), std::string::npos) << rows;
}

// The page's list: the game's keys as the window's, its own keys under its
// own heading (F1 is a key of the game there, a screenshot a download, and
// the page sends no score), and no watching.
TEST(KeyHelp, PageListIsTheWindowsButForItsOwnKeys) {
  KeyHelpKeys page;
  page.platform = KeyHelpPlatform::page;
  const std::vector<std::string> inPage = keyHelpList(page);
  std::vector<std::string> expected;
  for (const std::string& line : keyHelpList({})) {
    if (line == "Watching a run:") break;
    if (line.rfind("  F1  ", 0) == 0 || line.rfind("  U  ", 0) == 0) continue;
    if (line.rfind("  F12  ", 0) == 0) {
      expected.push_back(line.substr(0, line.find("screenshot")) + "screenshot, as a download");
    } else {
      expected.push_back(line == "The window's keys:" ? "The page's keys:" : line);
    }
  }
  // The window's column is as wide as its widest keys, which the page has too.
  EXPECT_EQ(inPage, expected);
}

// Every text the help gives fits a notice's width, and every character of
// it is one the window's 8x16 glyphs draw (the joining dot among them).
TEST(KeyHelp, TextsFitAndEveryCharacterHasAGlyph) {
  const KeyHelpKeys keys = withPad({{"fire", "Left Ctrl"}});
  std::vector<std::string> texts = keyHelpList(keys);
  for (const std::string& line : keyHelpList({})) texts.push_back(line);
  texts.push_back(keyHelpLine(keys, KeyHelpPhase::banner));
  texts.push_back(keyHelpLine(keys, KeyHelpPhase::title));
  texts.push_back(watchKeysLine());
  texts.push_back(closingKeysLine(keys, true));
  texts.push_back(volumeNotice(9, 10, true));
  texts.push_back(muteNotice(true));
  texts.push_back(pausedNotice());
  for (const std::string& text : texts) {
    for (const std::string& line : wrapKeyHelp(text, kNoticeColumns)) {
      const std::string bytes = utf8ToCp437(line.c_str());
      EXPECT_LE(bytes.size(), static_cast<size_t>(kNoticeColumns)) << line;
      for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        EXPECT_NE(c, '?') << line;
        bool lit = byte == ' ';
        for (uint8_t row : kGlyphs8x16[byte]) lit = lit || row != 0;
        EXPECT_TRUE(lit) << "no glyph for byte " << int{byte} << " in: " << line;
      }
    }
  }
  EXPECT_EQ(utf8ToCp437("a · b"), "a \xFA b");
  EXPECT_EQ(utf8ToCp437("5 €"), "5 ?");
}

TEST(KeyHelp, WrapCutsAtTheJoins) {
  struct Case {
    std::string line;
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one · two · three", 17, {"one · two · three"}},
      {"one · two · three", 16, {"one · two", "three"}},
      {"one · two · three", 3, {"one", "two", "three"}},  // a longer part stands alone
      {"one · two · three", 0, {"one", "two", "three"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapKeyHelp(c.line, c.columns), c.lines) << c.columns;
}

// The window's boxes over a picture too narrow for their lines: cut at the
// joins, then at spaces, each line within the columns but a word wider.
TEST(KeyHelp, BoxLinesWrapToThePicturesWidth) {
  struct Case {
    std::vector<std::string> lines;
    int columns;
    std::vector<std::string> wrapped;
  };
  const Case cases[] = {
      {{"one \xFA two \xFA three"}, 17, {"one \xFA two \xFA three"}},
      {{"one \xFA two \xFA three"}, 16, {"one \xFA two", "three"}},
      {{"one \xFA two", "three \xFA four"}, 5, {"one", "two", "three", "four"}},
      {{"Not sent: the board is too busy"}, 12, {"Not sent:", "the board is", "too busy"}},
      {{"a \xFA overlong-word b"}, 6, {"a", "overlong-word", "b"}},
      {{"", "x"}, 1, {"", "x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapNoticeLines(c.lines, c.columns), c.wrapped) << c.columns;
  // The columns of a picture: its width less the box's edges, in glyphs.
  EXPECT_EQ(noticeColumns(640, 1), 78);
  EXPECT_EQ(noticeColumns(320, 1), 38);
  EXPECT_EQ(noticeColumns(1280, 2), 78);
  EXPECT_EQ(noticeColumns(4, 1), 1);
}

TEST(KeyHelp, VolumeNoticeSaysWhenTheSoundIsOff) {
  EXPECT_EQ(volumeNotice(9, 10, false), "Volume 9/10");
  EXPECT_EQ(volumeNotice(9, 10, true), "Volume 9/10 - sound off, M turns it on");
}

}  // namespace
}  // namespace vs
