// SIGINT and SIGTERM: the first asks the application to quit in order, a second one while quitting
// ends the process at once with status 128 plus the signal's number.
#pragma once

#include <functional>

namespace tovel::host {

// `quitInOrder` runs on a watcher thread of its own. Call once.
void installQuitSignals(std::function<void()> quitInOrder);

}  // namespace tovel::host
