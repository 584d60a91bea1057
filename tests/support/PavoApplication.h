// The application object that tests of files carrying the program's name and
// version install: "Pavo", version 1.5.
#pragma once

#include "tests/support/IdleApplication.h"

class PavoApplication : public IdleApplication {
public:
    std::wstring GetTitle(bool withVersion) override { return withVersion ? L"Pavo 1.5" : L"Pavo"; }
    int GetMajorVersion() override { return 1; }
    int GetMinorVersion() override { return 5; }
};
