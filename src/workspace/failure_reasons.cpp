/*
 * Turns the kinds of failure of an open or a save into short Catalan phrases. Each function is a
 * switch that returns from its case, and the kind without words of its own breaks out to a
 * fallback after the switch. Running out of memory shares one phrase between both tables, through
 * not_enough_memory.
 */
#include "workspace/failure_reasons.h"

QString not_enough_memory()
{
    return QStringLiteral("no hi ha prou memòria");
}

QString open_failure_reason(plumvera::ImageProblem problem)
{
    using plumvera::ImageProblem;
    // With no default label, a compiler can warn when a new kind has no case here; until it gets
    // one, it falls to the general phrase below.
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

// The second argument is read only for a cause without a phrase here; disk_full, for example,
// gives its fixed text whatever the system said.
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
    // The text is decoded as UTF-8 and passed on as it is, so an empty one gives an empty reason.
    return QString::fromStdString(system_says);
}
