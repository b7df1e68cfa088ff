#pragma once

// When the program was started from a console, its diagnostics go there. A Windows program
// built without a console of its own otherwise writes its standard error nowhere; elsewhere
// standard error already reaches the terminal and this does nothing.
void attach_to_parent_console() noexcept;
