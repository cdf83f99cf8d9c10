// voidskimmer-replay: runs the whole program on the headless platform.
#pragma once

namespace vs {

int replayMain(int argc, char** argv);

}  // namespace vs
