// Switches the process's LC_NUMERIC to a locale whose decimal separator is a
// comma, for tests that show numbers are read and written the same whatever
// the process locale is. A machine without the locale installed gets it built
// with localedef (from the glibc locale sources) into a folder under the
// temporary directory, shared by every test program of the user and built
// once; LOCPATH points there while the scope lasts. The previous LC_NUMERIC
// and LOCPATH come back at the end of the scope.
//
//     DecimalCommaLocale comma;
//     if (!comma.IsActive())
//         GTEST_SKIP() << comma.Reason();
#pragma once

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class DecimalCommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    DecimalCommaLocale()
    {
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        m_previousNumeric = numeric ? numeric : "C";
        if (const char* path = std::getenv("LOCPATH"))
            m_previousLocPath = path;
        if (Select())
            return;
        const std::filesystem::path folder = BuiltFolder();
        if (folder.empty())
            return;
        setenv("LOCPATH", folder.c_str(), 1);
        m_changedLocPath = true;
        if (!Select())
            m_reason = std::string("the locale built in ") + folder.string() + " does not load";
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_previousNumeric.c_str());
        if (!m_changedLocPath)
            return;
        if (m_previousLocPath)
            setenv("LOCPATH", m_previousLocPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }

    bool IsActive() const { return m_active; }
    // Why the locale is not active.
    const std::string& Reason() const { return m_reason; }

private:
    bool Select()
    {
        if (!std::setlocale(LC_NUMERIC, kName))
            return false;
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::setlocale(LC_NUMERIC, m_previousNumeric.c_str());
            return false;
        }
        m_active = true;
        return true;
    }

    // The folder holding the built locale, built now if needed; empty, with
    // the reason set, when it cannot be built.
    std::filesystem::path BuiltFolder()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error) / ("pavo-test-locales-" + std::to_string(getuid()));
        if (fs::exists(folder / kName / "LC_NUMERIC", error)) {
            // Only a folder of this user's own is trusted with the locale data.
            struct stat info {};
            if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
                return folder;
            m_reason = folder.string() + " belongs to someone else";
            return {};
        }
        // Built aside and renamed into place, so that test programs running
        // at the same time never see half a locale.
        std::string scratch = (folder.string() + ".XXXXXX");
        if (!mkdtemp(scratch.data())) {
            m_reason = "cannot make a temporary folder for the locale";
            return {};
        }
        const std::string output = scratch + "/" + kName;
        const int status = RunLocaledef(output);
        if (!fs::exists(fs::path(output) / "LC_NUMERIC", error)) {
            if (status == -ENOENT)
                m_reason = "localedef is not available";
            else
                m_reason = "localedef could not build " + std::string(kName) + " (are the glibc locale sources installed?)";
            fs::remove_all(scratch, error);
            return {};
        }
        fs::rename(scratch, folder, error);
        if (error) // another program put its copy in place first
            fs::remove_all(scratch, error);
        return folder;
    }

    // localedef's exit status, or -errno when it cannot be started. Warnings
    // about the sources still leave a usable locale.
    static int RunLocaledef(const std::string& output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string input = "de_DE", charmap = "UTF-8", force = "-c";
        std::string inputFlag = "-i", charmapFlag = "-f", program = "localedef", target = output;
        char* argv[] = {program.data(), force.data(),   inputFlag.data(), input.data(),
                        charmapFlag.data(), charmap.data(), target.data(),    nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -spawned;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_previousNumeric;
    std::optional<std::string> m_previousLocPath;
    bool m_changedLocPath = false;
    bool m_active = false;
    std::string m_reason = std::string("no locale ") + kName + " and it could not be built";
};
