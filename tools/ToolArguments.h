// The command line of the project's tools, read one way for all of them:
// "--help" (or "-h") prints the usage on standard output, "--" ends the
// options, flags the tool accepts are noted, and anything else it does not
// take is an error with a message.
//
// Exit status of every tool: kExitOk only on success, kExitFailure for a
// failure while working (a read or write error), kExitBadInput for bad
// arguments or bad input.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

class ToolArguments {
public:
    // `usage` is the whole help text, its first line "usage: NAME ...".
    ToolArguments(const char* name, const char* usage) : m_name(name), m_usage(usage) {}

    // An option without a value that the tool takes, such as "--compile";
    // before Parse.
    void AcceptFlag(const char* flag) { m_flags.push_back({flag, false}); }
    // Whether Parse met the flag.
    bool HasFlag(const char* flag) const
    {
        for (const Flag& f : m_flags)
            if (f.name == flag)
                return f.given;
        return false;
    }

    // False when the tool should end at once with Status(): after --help
    // (kExitOk) or for arguments it does not take (kExitBadInput, with a
    // message on standard error).
    bool Parse(int argc, char** argv, std::size_t minOperands, std::size_t maxOperands)
    {
        bool options = true;
        for (int i = 1; i < argc; ++i) {
            const char* a = argv[i];
            if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
                std::fputs(m_usage, stdout);
                m_status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailure;
                return false;
            }
            if (options && std::strcmp(a, "--") == 0) {
                options = false;
            } else if (options && MarkFlag(a)) {
                continue;
            } else if (options && a[0] == '-' && a[1] != '\0') {
                return Refuse(std::string("unknown option '") + a + "'");
            } else {
                m_operands.push_back(a);
            }
        }
        if (m_operands.size() < minOperands)
            return Refuse("missing argument");
        if (m_operands.size() > maxOperands)
            return Refuse(std::string("unexpected argument '") + m_operands[maxOperands] + "'");
        return true;
    }

    const std::vector<std::string>& Operands() const { return m_operands; }
    int Status() const { return m_status; }

    // Prints "NAME: MESSAGE" on standard error and gives `status`.
    int Fail(int status, const std::string& message) const
    {
        std::fprintf(stderr, "%s: %s\n", m_name, message.c_str());
        return status;
    }

    // What the tool wrote to standard output reached it: kExitOk, or
    // kExitFailure with a message.
    int FinishOutput() const
    {
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return Fail(kExitFailure, std::string("cannot write the output: ") + std::strerror(errno));
        return kExitOk;
    }

private:
    struct Flag {
        std::string name;
        bool given;
    };

    bool MarkFlag(const char* argument)
    {
        for (Flag& f : m_flags)
            if (f.name == argument) {
                f.given = true;
                return true;
            }
        return false;
    }

    bool Refuse(const std::string& message)
    {
        m_status = Fail(kExitBadInput, message + " (see " + m_name + " --help)");
        return false;
    }

    const char* m_name;
    const char* m_usage;
    std::vector<std::string> m_operands;
    std::vector<Flag> m_flags;
    int m_status = kExitOk;
};
