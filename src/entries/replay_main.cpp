// voidskimmer-replay: the game on the headless platform, for replays and checks.
#include "runner/replay.h"

int main(int argc, char** argv) {
  return vs::replayMain(argc, argv);
}
