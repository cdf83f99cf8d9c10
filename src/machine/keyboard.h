// The keyboard queue and the key services.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vs {

struct Machine;

// A key as it sits in the queue: one character, or code 0 and a scan code.
struct KeyEntry {
  char code = 0;  // character code, or 0 for a key without one
  char scan = 0;  // scan code when code is 0
  std::string text() const { return code != 0 ? std::string(1, code) : std::string{'\0', scan}; }
};

// Scan codes of the keys without a character code.
namespace scan {
constexpr char kUp = 'H', kDown = 'P', kLeft = 'K', kRight = 'M';
constexpr char kHome = 'G', kEnd = 'O', kPageUp = 'I', kPageDown = 'Q', kInsert = 'R',
               kDelete = 'S';
constexpr char kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
}  // namespace scan

// First-in first-out queue of 15 keys; a key arriving while it is full is
// dropped. Every arriving press (dropped or not) counts in presses().
class KeyQueue {
 public:
  static constexpr int kCapacity = 15;
  void press(KeyEntry k);  // a press or an automatic repeat
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  KeyEntry pop();
  uint64_t presses() const { return presses_; }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<KeyEntry, kCapacity> entries_{};
  int head_ = 0, count_ = 0;
  uint64_t presses_ = 0;
};

// "" when the queue is empty, else its oldest entry as text.
std::string pollKey(Machine& m);
// Waits for an entry; returns its character, or the character 0 for a key
// without one.
std::string waitKey(Machine& m);

}  // namespace vs
