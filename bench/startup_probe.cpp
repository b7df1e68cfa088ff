// The window program, built to report when its window is first painted, then quit: the start-up
// benchmark (startup_bench.cpp) starts it as the user's desktop would start the program.
#include "app/app.h"
#include "app/window_program.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double milliseconds_since_spawn()
{
    const char* spawned = std::getenv("PLUMVERA_SPAWNED_AT_NS");
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double now_ns = now.tv_sec * 1e9 + now.tv_nsec;
    return spawned ? (now_ns - std::strtod(spawned, nullptr)) / 1e6 : -1;
}

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Reported once this paint has finished.
            QTimer::singleShot(0, [] {
                std::printf("%.1f\n", milliseconds_since_spawn());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

// Once the window has been painted, prints the milliseconds since the moment in
// PLUMVERA_SPAWNED_AT_NS (CLOCK_MONOTONIC, written by the benchmark as it started this process)
// and ends the program.
int main(int argc, char** argv)
{
    return run_window_program(
        argc, argv, [](App& window) { window.installEventFilter(new FirstPaint(&window)); });
}
