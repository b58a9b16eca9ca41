// Work too slow for a tick (encoding and writing a large picture) done on a
// thread of its own, so that the keys are read meanwhile, Esc among them.
// What the work found is handed back on the window's thread, where the rest
// of the system runs: only the work itself runs elsewhere, on data it owns.
#pragma once

#include <functional>

namespace lorvex::background {

// Runs `work` on the background thread, after the work given before it, and
// `then` at the first Finish after `work` has ended. `work` must touch nothing
// but what it captured: the window's thread goes on meanwhile. Work still
// running when the program ends is abandoned with it.
void Start(std::function<void()> work, std::function<void()> then);

// On the window's thread, once a tick: the `then` of each work ended, in
// the order the work was given.
void Finish();

// Whether any work given has not had its `then` run yet.
bool Pending();

}  // namespace lorvex::background
