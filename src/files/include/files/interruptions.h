#pragma once

namespace plumvera {

// From now on an interrupted process (Ctrl+C, SIGTERM, SIGHUP, a closed console window) first
// removes the temporary files it was writing, then ends as the interruption asks; a write to a
// pipe whose reader has gone fails with its own error instead of ending the process. Call it at
// start, before any other thread is started.
void remove_unfinished_files_when_interrupted();

} // namespace plumvera
