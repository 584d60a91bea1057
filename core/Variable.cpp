/*
 * Keeps a number as 32 raw bits whose meaning depends on m_type. SetValue encodes into the cell
 * and GetValue decodes with the matching case, so the two switches must change together. Relaxed
 * access keeps one value from tearing but publishes no other data.
 */
#include "core/Variable.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Truncation towards zero that stays defined outside the int32 range.
std::int32_t TruncateToInt32(float x)
{
    if (std::isnan(x))
        return 0;
    // A float cannot hold 2147483647, which rounds up to 2147483648.0f, so the test must include
    // equality: casting that value to int32 would be undefined.
    if (x >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

} // namespace

Variable::Variable(const wchar_t* name, FourCC id, float initial)
    : m_name(name), m_id(id), m_cell(std::bit_cast<std::uint32_t>(initial))
{
}

void Variable::SetValue(float x)
{
    // Single writer: only the user-interface thread stores, so the boolean's
    // read-modify-write of its lowest byte needs no compare-and-swap.
    switch (m_type) {
    case kInteger:
        m_cell.store(static_cast<std::uint32_t>(TruncateToInt32(x)), std::memory_order_relaxed);
        break;
    case kFloat:
        m_cell.store(std::bit_cast<std::uint32_t>(x), std::memory_order_relaxed);
        break;
    case kBoolean: {
        const std::uint32_t old = m_cell.load(std::memory_order_relaxed);
        // The upper 24 bits survive: with old 0x3F800000, x = 0.5 stores 0x3F800001 and x = 0
        // stores 0x3F800000.
        m_cell.store((old & ~0xFFu) | (x != 0.0f ? 1u : 0u), std::memory_order_relaxed);
        break;
    }
    case kTrigger:
        m_cell.store(x != 0.0f ? 1u : 0u, std::memory_order_relaxed);
        break;
    default:
        break;
    }
    OnChanged();
}

float Variable::GetValue() const
{
    const std::uint32_t cell = m_cell.load(std::memory_order_relaxed);
    switch (m_type) {
    case kInteger:
    case kTrigger:
        // The signed step keeps negatives: -3.7 was stored as 0xFFFFFFFD and reads back as -3, not
        // as about 4.29e9.
        return static_cast<float>(static_cast<std::int32_t>(cell));
    case kFloat:
        return std::bit_cast<float>(cell);
    case kBoolean:
        return (cell & 0xFFu) != 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

Variable* VariableContainer::FindVariable(FourCC id)
{
    IteratorPtr<Variable> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetId() == id)
            return it->Current();
    return nullptr;
}
