#pragma once

#include "files/image_file.h"
#include "files/safe_write.h"

#include <QString>

// Why an Open or a Save failed, in the words the status line gives the user. One table each, for
// every way into the action (the dialog, a dropped file, the program's argument).

// The reason a picture could not be opened.
QString open_failure_reason(plumvera::ImageProblem problem);

// The reason a document could not be saved; a cause the table does not know is given as the
// system says it.
QString save_failure_reason(plumvera::WriteProblem problem, const std::string& system_says);

// The reason when memory ran out, for Open and Save alike.
QString not_enough_memory();
