// The one tick gate every platform moves the game's time through: keys and a
// request to end enter at the next tick boundary, in order after the tick
// listener and the platform's own; a wait stops where the platform does not
// let a step pass; a wait too short to present is told apart.
#include "platform/shared/tick_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace vs {
namespace {

TEST(TickGate, WhatComesEntersAtTheNextBoundaryInItsOrder) {
  TickGate gate(100);
  KeyQueue keys;
  gate.attach(keys);
  std::string heard;
  gate.setTickListener([&](int64_t t) { heard += "end" + std::to_string(t) + " "; });
  gate.setOnEnter([&](int64_t t) { heard += "enter" + std::to_string(t) + " "; });
  gate.setKeyListener([&](int64_t t, KeyEntry k) {
    heard.push_back(static_cast<char>(k.code));
    heard += std::to_string(t) + " ";
  });
  EXPECT_EQ(gate.startTickOfDay(), 100);

  // Within the tick: no boundary passed, the key still waits.
  gate.arrive(KeyEntry{'a', 0});
  const int64_t start = gate.now();
  EXPECT_TRUE(gate.advance(gate.begin(start + 10, false), [](int64_t, bool) { return true; }));
  EXPECT_EQ(gate.now(), start + 10);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(heard, "");

  // A wait for a key press ends at the boundary that hands it over.
  EXPECT_TRUE(gate.advance(gate.begin(kForever, true), [](int64_t, bool) { return true; }));
  EXPECT_EQ(gate.tick(), 1);
  EXPECT_EQ(heard, "end0 enter1 a1 ");
  EXPECT_EQ(keys.pop().code, 'a');

  // The platform holds a boundary: the wait goes no further.
  int asked = 0;
  EXPECT_FALSE(
      gate.advance(gate.begin(start + 5 * kCyclesPerTick, false), [&](int64_t, bool crossing) {
        ++asked;
        return !crossing;
      }));
  EXPECT_EQ(gate.tick(), 1);
  EXPECT_EQ(asked, 1);

  // More keys than the queue holds are dropped before they reach it.
  for (int i = 0; i < 2 * KeyQueue::kCapacity; ++i) gate.arrive(KeyEntry{'b', 0});
  heard.clear();
  gate.advance(gate.begin(gate.nextBoundary(), false), [](int64_t, bool) { return true; });
  EXPECT_EQ(heard.size(), std::string("end1 enter2 ").size() + KeyQueue::kCapacity * 3);

  // An end asked for comes as the next tick begins, before its keys.
  gate.endAtNextTick(EndReason::kWindowClosed);
  gate.arrive(KeyEntry{'c', 0});
  heard.clear();
  try {
    gate.advance(gate.begin(kForever, false), [](int64_t, bool) { return true; });
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.reason, EndReason::kWindowClosed);
  }
  EXPECT_EQ(gate.tick(), 3);
  EXPECT_EQ(heard, "end2 ");
}

TEST(TickGate, AWaitShorterThanFourMillisecondsNeverPresents) {
  TickGate gate;
  const int64_t fourMs = 4 * kTimerHz / 1000;
  EXPECT_FALSE(gate.mayPresent(gate.now() + fourMs - 1));
  EXPECT_TRUE(gate.mayPresent(gate.now() + fourMs));
  EXPECT_TRUE(gate.mayPresent(kForever));
}

}  // namespace
}  // namespace vs
