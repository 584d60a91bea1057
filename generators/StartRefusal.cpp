/*
 * Passes one text from noter to taker within a thread; taking it empties the slot.
 */
#include "generators/StartRefusal.h"

#include <utility>

namespace {

thread_local std::wstring t_refusal;

} // namespace

void NoteStartRefusal(const std::wstring& why)
{
    t_refusal = why;
}

std::wstring TakeStartRefusal()
{
    return std::exchange(t_refusal, std::wstring());
}
