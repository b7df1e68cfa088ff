#include "app/status_texts.h"

#include "widgets/look.h"

namespace {

QString not_enough_memory()
{
    return QStringLiteral("no hi ha prou memòria");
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
    return QStringLiteral("s'ha produït un error inesperat");
}

} // namespace

namespace status {

Status opened(const QString& file_name)
{
    return { file_name, STATUS_INFORMATION_COLOUR };
}

Status open_failed(plumvera::ImageProblem problem)
{
    return { QStringLiteral("No s'ha pogut obrir: ") + open_failure_reason(problem),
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
    QString reason;
    switch (failure.problem) {
    case plumvera::SaveProblem::is_the_photo:
        reason = QStringLiteral("és la foto de la signatura");
        break;
    case plumvera::SaveProblem::no_memory:
        reason = not_enough_memory();
        break;
    case plumvera::SaveProblem::write:
        reason = save_failure_reason(failure.write_problem, failure.system_says);
        break;
    }
    return { QStringLiteral("No s'ha pogut desar: ") + reason, STATUS_ERROR_COLOUR };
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
        return QStringLiteral("no és una imatge que es pugui llegir");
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
    case WriteProblem::other:
        break;
    }
    return QString::fromStdString(system_says);
}
