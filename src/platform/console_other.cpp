#include "platform/console.h"

// Standard error already reaches the terminal that started the program.
void attach_to_parent_console() noexcept { }
