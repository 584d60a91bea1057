// The text of a generator file shipped in res/GENFiles, read from the source
// tree (tests run in it); empty when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string ShippedGeneratorText(const std::string& name)
{
    std::ifstream file("res/GENFiles/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
