#pragma once

// Every text the status line shows, in one place, with its colour: what happened, in the user's
// words. The line's own margin is added where it is shown.

#include "files/image_file.h"
#include "files/safe_write.h"
#include "workspace/workbench.h"

#include <QString>

struct Status
{
    QString text;
    const char* colour;
};

namespace status {

// Open.
Status opened(const QString& file_name);
Status open_failed(plumvera::ImageProblem problem);
// Vectorize.
Status tracing();
Status traced();
// A trace that found no ink (a blank selection, a box on the desk): its empty document is kept,
// but it is no success.
Status no_ink_traced();
Status trace_failed(plumvera::TraceProblem problem);
// Save.
Status invalid_size();
Status saved(const QString& file_name);
Status save_failed(const plumvera::SaveFailure& failure);

} // namespace status

// The reasons, one table each, for every way into the action (the dialog, a dropped file, the
// program's argument); a cause the save table does not know is given as the system says it.
QString open_failure_reason(plumvera::ImageProblem problem);
QString save_failure_reason(plumvera::WriteProblem problem, const std::string& system_says);
