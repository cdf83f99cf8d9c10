// The page's recorded runs, on the game's side: each key the page hands to
// the game is told to the page's script (page_runs.js) as a run's key line,
// which keeps it in the browser's storage as the game goes; from a game's
// start tick and keys the script has the run file made (vs_record_run), as
// the window writes it, and a run it is given verified (vs_verify_run), as
// the runner verifies one, or watched.
#pragma once

#include "platform/web/web_platform.h"

namespace vs {

// Tells the page each key of the game as its run file names it.
void reportRunKeys(WebPlatform& platform);

// Watches the run in `file` in the page (page_watching.h) until the watcher
// leaves, telling the page where the game leaves the run's checks
// ('watchLeft', with the tick), when the run's end is reached ('watchEnd':
// "exact", or "left"), and each seek's tick once shown ('watchSeek').
// Returns 2 when the run cannot be watched, saying why ('watchRefused').
int watchRunInPage(const char* file);

}  // namespace vs
