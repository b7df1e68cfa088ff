#pragma once

class QWidget;

// For the start-up benchmark only: once the window has been painted, prints the milliseconds since
// the moment in PLUMVERA_SPAWNED_AT_NS (CLOCK_MONOTONIC, written by the benchmark as it started
// this process) and ends the program.
void report_first_paint_and_quit(QWidget& window);
