#include "files/case_blind_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "utf8_text.h"

#include <locale.h>
#include <wctype.h>
#endif

namespace plumvera {

#ifdef _WIN32

std::wstring case_blind_name(const std::filesystem::path& name)
{
    // Capitals as the system's invariant locale maps them, as NTFS compares names.
    const std::wstring& text = name.native();
    if (text.empty())
        return text;
    const int length = static_cast<int>(text.size());
    std::wstring capitals(text.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, capitals.data(),
            length, nullptr, nullptr, 0)
        != length)
        return text;
    return capitals;
}

#else

namespace {

// The C library's Unicode character data, whatever locale the program runs in; none where the
// system has no UTF-8 locale, and then only the ASCII letters fold.
locale_t unicode_characters()
{
    static const locale_t characters = [] {
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
            if (const locale_t found = newlocale(LC_CTYPE_MASK, name, locale_t {}))
                return found;
        return locale_t {};
    }();
    return characters;
}

} // namespace

std::wstring case_blind_name(const std::filesystem::path& name)
{
    const std::string& text = name.native();
    const locale_t characters = unicode_characters();
    std::wstring capitals;
    for (std::size_t at = 0; at < text.size();) {
        const auto point = static_cast<wint_t>(next_code_point(text, at).value);
        // Small first, then capital, as macOS folds names: a titlecase letter (ǅ) folds with its
        // pair.
        if (characters != locale_t {})
            capitals += static_cast<wchar_t>(towupper_l(towlower_l(point, characters), characters));
        else
            capitals += static_cast<wchar_t>(point < 0x80 ? towupper(point) : point);
    }
    return capitals;
}

#endif

} // namespace plumvera
