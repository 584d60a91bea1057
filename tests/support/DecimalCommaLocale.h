// A process locale whose numbers use a decimal comma, for the tests of the
// rule that number texts always use the point. A machine without such a
// locale gets one built at test time: localedef (from the "locales" package)
// writes "de_DE.UTF-8" into the build folder's test cache once, and LOCPATH
// points the C library there.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Sets LC_NUMERIC to a decimal-comma locale; true when one is in force.
inline bool UseDecimalCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    const std::filesystem::path folder = std::filesystem::path(PAVO_TEST_CACHE) / "locales";
    const std::filesystem::path locale = folder / "de_DE.UTF-8";
    std::error_code ignored;
    if (!std::filesystem::exists(locale / "LC_NUMERIC")) {
        // Built under a name of this process and moved into place whole, so
        // that tests running at the same time never read half a locale.
        std::filesystem::create_directories(folder, ignored);
        const std::filesystem::path building = folder / ("building-" + std::to_string(::getpid()));
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + building.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1 || !std::filesystem::exists(building / "LC_NUMERIC"))
            return false;
        std::filesystem::rename(building, locale, ignored);
        std::filesystem::remove_all(building, ignored);
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}
