// The command line of the project's tools, read one way for all of them:
// "--help" (or "-h") prints the usage on standard output, "--" ends the
// options, flags the tool accepts are noted, an option with a value takes
// the next argument whatever it is ("--tempo -1"), and anything else it does
// not take is an error with a message. Numbers are read in the C locale
// whatever the process locale is, whole, and never as a value that is not
// finite; every tool has the same limits for the same kind of value.
//
// Exit status of every tool: kExitOk only on success, kExitFailure for a
// failure while working (a read or write error), kExitBadInput for bad
// arguments or bad input.
#pragma once

#include "core/text/NumberReader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// The largest side of a picture a tool renders ("--size WxH").
constexpr int kLargestToolSide = 8192;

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
    // An option that takes the next argument as its value, such as
    // "--size"; before Parse. Given twice, the last value counts.
    void AcceptValue(const char* option) { m_values.push_back({option, {}}); }
    // The option's value, or null when Parse did not meet it.
    const std::string* Value(const char* option) const
    {
        const std::vector<std::string>* given = Values(option);
        return given && !given->empty() ? &given->back() : nullptr;
    }
    // Every value the option was given, in the order of the command line,
    // for an option that may come more than once ("--set A=1 --set B=0").
    const std::vector<std::string>* Values(const char* option) const
    {
        for (const Valued& v : m_values)
            if (v.name == option)
                return &v.given;
        return nullptr;
    }

    // The readers of the values, after Parse. Each gives true when the
    // option was not given (value left as it was) or its value reads within
    // the limits; otherwise false, with a message that names the option, the
    // limits and the value, and Status() kExitBadInput.
    bool ReadWhole(const char* option, int low, int high, int& value)
    {
        const std::string* text = Value(option);
        if (text && !ReadWholeText(*text, low, high, value))
            return RefuseValue(option, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                               *text);
        return true;
    }
    bool ReadDecimal(const char* option, double low, double high, double& value)
    {
        const std::string* text = Value(option);
        double read = 0;
        if (!text)
            return true;
        if (!ReadDecimalText(*text, read) || read < low || read > high)
            return RefuseValue(option, "a decimal from " + Shown(low) + " to " + Shown(high), *text);
        value = read;
        return true;
    }
    // "WIDTHxHEIGHT", each side a whole number from 1 to kLargestToolSide.
    bool ReadSize(const char* option, int& width, int& height)
    {
        const std::string* text = Value(option);
        if (!text)
            return true;
        const std::size_t x = text->find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !ReadWholeText(text->substr(0, x), 1, kLargestToolSide, w) ||
            !ReadWholeText(text->substr(x + 1), 1, kLargestToolSide, h))
            return RefuseValue(option,
                               "WIDTHxHEIGHT, each a whole number from 1 to " + std::to_string(kLargestToolSide),
                               *text);
        width = w;
        height = h;
        return true;
    }
    // Decimals separated by commas, at least one.
    bool ReadDecimals(const char* option, std::vector<double>& values)
    {
        const std::string* text = Value(option);
        if (!text)
            return true;
        std::vector<double> read;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text->find(',', start);
            double v = 0;
            if (!ReadDecimalText(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                                 v))
                return RefuseValue(option, "finite decimals separated by commas", *text);
            read.push_back(v);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        values = read;
        return true;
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
            } else if (Valued* valued = options ? FindValued(a) : nullptr) {
                if (i + 1 >= argc)
                    return Refuse(std::string(a) + " needs a value");
                valued->given.push_back(argv[++i]);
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

    // Prints the message as Fail does, with where to look, and gives false
    // with Status() kExitBadInput: for what a tool checks itself.
    bool Refuse(const std::string& message)
    {
        m_status = Fail(kExitBadInput, message + " (see " + m_name + " --help)");
        return false;
    }
    // The same for a value the option does not take: "OPTION takes TAKES,
    // not "TEXT"".
    bool RefuseValue(const char* option, const std::string& takes, const std::string& text)
    {
        return Refuse(std::string(option) + " takes " + takes + ", not \"" + text + "\"");
    }

    // A whole text read as a finite decimal: no blanks, no other characters.
    static bool ReadDecimalText(const std::string& text, double& value)
    {
        if (text.empty() || IsNumberBlank(wchar_t(static_cast<unsigned char>(text[0]))))
            return false;
        const std::wstring wide(text.begin(), text.end());
        const wchar_t* end = nullptr;
        double read = 0;
        if (!TryReadFiniteDouble(wide.c_str(), read, &end) || *end != L'\0')
            return false;
        value = read;
        return true;
    }
    // A whole number within [low, high]; "1e3" reads 1000, "1.5" nothing.
    static bool ReadWholeText(const std::string& text, int low, int high, int& value)
    {
        double d = 0;
        if (!ReadDecimalText(text, d) || d != std::floor(d) || d < low || d > high)
            return false;
        value = int(d);
        return true;
    }

private:
    struct Flag {
        std::string name;
        bool given;
    };
    struct Valued {
        std::string name;
        std::vector<std::string> given;
    };

    Valued* FindValued(const char* argument)
    {
        for (Valued& v : m_values)
            if (v.name == argument)
                return &v;
        return nullptr;
    }

    // A limit as people write it: 0.01, 1000, 22050.
    static std::string Shown(double limit)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", limit);
        return text;
    }

    bool MarkFlag(const char* argument)
    {
        for (Flag& f : m_flags)
            if (f.name == argument) {
                f.given = true;
                return true;
            }
        return false;
    }

    const char* m_name;
    const char* m_usage;
    std::vector<std::string> m_operands;
    std::vector<Flag> m_flags;
    std::vector<Valued> m_values;
    int m_status = kExitOk;
};
