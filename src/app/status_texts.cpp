#include "app/status_texts.h"

#include "document/ink_raster.h"
#include "widgets/look.h"

#include <QStringList>

namespace {

// Shared by the open, trace and save reasons, so running out of memory reads the same in all
// three.
QString not_enough_memory()
{
    return QStringLiteral("no hi ha prou memòria");
}

QString unexpected_error()
{
    return QStringLiteral("s'ha produït un error inesperat");
}

// "PNG, JPEG, ... i HEIF": the formats that open, from the build's table of formats.
QString formats_that_open()
{
    QStringList names;
    for (const std::string& name : plumvera::picture_format_names())
        names << QString::fromStdString(name);
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" i ") + last;
}

QString trace_failure_reason(plumvera::TraceProblem problem)
{
    switch (problem) {
    case plumvera::TraceProblem::no_memory:
        return not_enough_memory();
    case plumvera::TraceProblem::too_much_ink:
    case plumvera::TraceProblem::other:
        break;
    }
    return unexpected_error();
}

// Why the trace's file could not be made or written, for a save or a copy.
QString trace_file_failure_reason(const plumvera::SaveFailure& failure)
{
    switch (failure.problem) {
    case plumvera::SaveProblem::is_the_photo:
        return QStringLiteral("és la foto de la signatura");
    case plumvera::SaveProblem::no_memory:
        return not_enough_memory();
    case plumvera::SaveProblem::picture_too_large:
        return QStringLiteral("la imatge PNG seria massa gran (més de %1 megapíxels)")
            .arg(plumvera::MOST_INK_PICTURE_PIXELS / 1'000'000);
    case plumvera::SaveProblem::write:
        break;
    }
    return save_failure_reason(failure.write_problem, failure.system_says);
}

} // namespace

namespace status {

// The file name alone is the message, with no words before it.
Status opened(const QString& file_name)
{
    return { file_name, STATUS_INFORMATION_COLOUR };
}

Status open_failed(plumvera::ImageProblem problem)
{
    return { QStringLiteral("No s'ha pogut obrir: ") + open_failure_reason(problem),
        STATUS_ERROR_COLOUR };
}

Status drop_not_one_file()
{
    return { QStringLiteral("No s'ha pogut obrir: deixeu anar un sol fitxer d'imatge"),
        STATUS_ERROR_COLOUR };
}

Status tracing()
{
    return { QStringLiteral("Vectoritzant..."), STATUS_PROGRESS_COLOUR };
}

Status traced()
{
    return { QStringLiteral("SVG generat correctament"), STATUS_SUCCESS_COLOUR };
}

Status no_ink_traced()
{
    return { QStringLiteral("No s'ha trobat cap traç de tinta"), STATUS_ERROR_COLOUR };
}

Status trace_failed(plumvera::TraceProblem problem)
{
    // This message stands without the usual beginning, because it tells the user what to do:
    // select only the signature or lighten the image.
    if (problem == plumvera::TraceProblem::too_much_ink)
        return { QStringLiteral("Massa traços per a una signatura: seleccioneu només la signatura "
                                "o aclariu la imatge"),
            STATUS_ERROR_COLOUR };
    return { QStringLiteral("No s'ha pogut vectoritzar: ") + trace_failure_reason(problem),
        STATUS_ERROR_COLOUR };
}

Status invalid_size()
{
    return { QStringLiteral("Resolucio invalida"), STATUS_ERROR_COLOUR };
}

Status saved(const QString& file_name)
{
    return { QStringLiteral("Desat: ") + file_name, STATUS_SUCCESS_COLOUR };
}

Status save_failed(const plumvera::SaveFailure& failure)
{
    return { QStringLiteral("No s'ha pogut desar: ") + trace_file_failure_reason(failure),
        STATUS_ERROR_COLOUR };
}

Status copied()
{
    return { QStringLiteral("Copiat al porta-retalls"), STATUS_SUCCESS_COLOUR };
}

Status copy_failed(const plumvera::SaveFailure& failure)
{
    return { QStringLiteral("No s'ha pogut copiar: ") + trace_file_failure_reason(failure),
        STATUS_ERROR_COLOUR };
}

Status copy_failed(const std::exception_ptr& failure)
{
    return { QStringLiteral("No s'ha pogut copiar: ")
            + (plumvera::ran_out_of_memory(failure) ? not_enough_memory() : unexpected_error()),
        STATUS_ERROR_COLOUR };
}

QString pasted_picture_name()
{
    return QStringLiteral("Imatge del porta-retalls");
}

Status clipboard_has_no_picture()
{
    return { QStringLiteral("El porta-retalls no té cap imatge"), STATUS_ERROR_COLOUR };
}

} // namespace status

QString open_failure_reason(plumvera::ImageProblem problem)
{
    using plumvera::ImageProblem;
    switch (problem) {
    case ImageProblem::missing:
        return QStringLiteral("el fitxer no existeix");
    case ImageProblem::not_a_file:
        return QStringLiteral("no és un fitxer d'imatge (és una carpeta o un dispositiu)");
    case ImageProblem::no_permission:
        return QStringLiteral("no teniu permís per llegir-lo");
    case ImageProblem::unreadable:
        return QStringLiteral("no s'ha pogut llegir el fitxer");
    case ImageProblem::empty:
        return QStringLiteral("el fitxer és buit");
    case ImageProblem::too_large:
        return QStringLiteral("la imatge és massa gran");
    case ImageProblem::damaged:
        return QStringLiteral("la imatge està malmesa o incompleta");
    case ImageProblem::not_a_picture:
        // What does open, so that a GIF, a PDF or a text file is not a dead end.
        return QStringLiteral("no és una imatge que es pugui llegir; s'obren ")
            + formats_that_open();
    case ImageProblem::no_memory:
        return not_enough_memory();
    case ImageProblem::other:
        break;
    }
    return QStringLiteral("no s'ha pogut llegir la imatge");
}

QString save_failure_reason(plumvera::WriteProblem problem, const std::string& system_says)
{
    using plumvera::WriteProblem;
    switch (problem) {
    case WriteProblem::write_protected:
        return QStringLiteral("el fitxer està protegit contra escriptura");
    case WriteProblem::read_only_file_system:
        return QStringLiteral("el disc és només de lectura");
    case WriteProblem::no_folder:
        return QStringLiteral("la carpeta no existeix");
    case WriteProblem::name_too_long:
        return QStringLiteral("el nom és massa llarg");
    case WriteProblem::disk_full:
        return QStringLiteral("el disc és ple");
    case WriteProblem::no_memory:
        return not_enough_memory();
    case WriteProblem::permission_denied:
        return QStringLiteral("no hi teniu permís d'escriptura");
    case WriteProblem::not_writable:
        return QStringLiteral("no s'hi pot escriure");
    case WriteProblem::not_a_file:
        return QStringLiteral("no és un nom de fitxer");
    case WriteProblem::not_a_document:
        return QStringLiteral("ja existeix i no és un document SVG");
    case WriteProblem::not_our_picture:
        return QStringLiteral("ja existeix i no és una imatge desada per Plumvera");
    case WriteProblem::other:
        break;
    }
    return QString::fromStdString(system_says);
}
