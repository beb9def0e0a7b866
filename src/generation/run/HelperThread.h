// Waiting on the server without freezing the window: the work runs on a helper thread and the
// window's thread lets events through every few milliseconds until it is done.
#pragma once

#include "run/RunWindow.h"

#include <functional>

// Runs `work` on a helper thread and returns once it is done; meanwhile `window` lets its
// events through at most a few milliseconds apart. What `work` throws is thrown here.
// `work` must not touch the window, and the caller must not touch what `work` uses until
// this returns.
void runOnHelperThread(RunWindow& window, const std::function<void()>& work);
