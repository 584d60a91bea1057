// Numbers are written and read in the C locale whatever the process locale
// is: this scope switches the calling thread to the C locale and back.
#pragma once

#include <locale.h>

// The C locale, made once, for the C library's *_l functions.
locale_t GetCLocale();

class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};
