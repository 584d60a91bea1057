/*
 * Rethrows the exception being handled to sort it by type, testing std::bad_alloc before its base
 * class std::exception.
 */
#include "core/ExceptionText.h"

#include "core/text/TextConversions.h"

#include <exception>
#include <new>

std::wstring CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return L"out of memory";
    } catch (const std::exception& e) {
        return Utf8ToWide(e.what());
    } catch (...) {
        return L"an unknown error";
    }
}
