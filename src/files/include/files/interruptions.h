#pragma once

namespace plumvera {

// From now on an interrupted process (Ctrl+C, SIGTERM, a closed console window) first removes
// the temporary files it was writing, then ends as the interruption asks. Call it once at start.
void remove_unfinished_files_when_interrupted();

} // namespace plumvera
