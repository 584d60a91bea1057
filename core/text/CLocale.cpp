/*
 * Switches the locale through uselocale, which affects the calling thread only; other threads keep
 * theirs.
 */
#include "core/text/CLocale.h"

locale_t GetCLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

CLocaleScope::CLocaleScope() : m_previous(uselocale(GetCLocale())) {}

CLocaleScope::~CLocaleScope()
{
    uselocale(m_previous);
}
