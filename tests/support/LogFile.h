// The program's log file as the tests read it: UTF-16LE text after its byte
// order mark, one entry a line.
#pragma once

#include <gtest/gtest.h>

#include <wx/string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The log file's lines, "LOG: " and the trailing blank taken off.
inline std::vector<std::string> LogLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        std::wstring line = text.substr(start, end - start);
        if (line.rfind(L"LOG: ", 0) == 0)
            line = line.substr(5);
        if (!line.empty() && line.back() == L' ')
            line.pop_back();
        lines.push_back(wxString(line).utf8_string());
    }
    return lines;
}

// Each wanted line in the lines, in that order, others between them.
inline testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    std::size_t at = 0;
    for (const std::string& want : wanted) {
        while (at < lines.size() && lines[at] != want)
            ++at;
        if (at == lines.size())
            return testing::AssertionFailure() << "\"" << want << "\" missing or out of order";
        ++at;
    }
    return testing::AssertionSuccess();
}
