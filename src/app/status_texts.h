#pragma once

// Every text the status line shows, in one place, with its colour: what happened, in the user's
// words. The line's own margin is added where it is shown.

#include "files/image_file.h"
#include "files/safe_write.h"
#include "workspace/workbench.h"

#include <QString>

#include <exception>

struct Status
{
    QString text;
    const char* colour;
};

namespace status {

// Open.
Status opened(const QString& file_name);
Status open_failed(plumvera::ImageProblem problem);
// A drop of several files, or of what is no file on this computer (a web address).
Status drop_not_one_file();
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
// Copy and paste.
Status copied();
Status copy_failed(const plumvera::SaveFailure& failure);
// A copy that failed putting the trace on the clipboard: memory, or the unexpected.
Status copy_failed(const std::exception_ptr& failure);
QString pasted_picture_name(); // shown as an opened file's name is
Status clipboard_has_no_picture();

} // namespace status

// The reasons, one table each, for every way into the action (the dialog, a dropped file, the
// program's argument); a cause the save table does not know is given as the system says it.
QString open_failure_reason(plumvera::ImageProblem problem);
QString save_failure_reason(plumvera::WriteProblem problem, const std::string& system_says);
