// Runs a built command-line tool as a user does, from the shell, with what
// it prints on standard output and error caught in one file; for the tests
// of the tools.
#pragma once

#include "tests/support/FileTestSupport.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

// The tool's exit status (-1 when it did not exit) for the arguments, given
// as the shell reads them; run in `folder` unless that is empty.
inline int RunTool(const std::string& program, const std::string& arguments, const std::string& output,
                   const std::string& folder = "")
{
    std::string command = "'" + program + "' " + arguments + " >'" + output + "' 2>&1";
    if (!folder.empty())
        command = "cd '" + folder + "' && " + command;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadToolOutput(const std::string& output)
{
    const Bytes bytes = ReadBytes(output);
    return std::string(bytes.begin(), bytes.end());
}
