// A helper thread for the run's long waits on the server.
#include "run/HelperThread.h"

#include <chrono>
#include <future>

namespace {
// Short enough that a click or a repaint is answered without a noticeable delay, long enough
// that waiting costs nothing measurable.
constexpr std::chrono::milliseconds LetThroughInterval{5};
} // namespace

void runOnHelperThread(RunWindow& window, const std::function<void()>& work) {
    // A future of std::async waits for its thread when destroyed, so the thread never
    // outlives this call, not even when letting events through throws.
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(LetThroughInterval) != std::future_status::ready)
        window.processEventsWhileWaiting();
    done.get();
}
