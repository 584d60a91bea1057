// A named numeric value addressed by a four-character id, and the list that
// owns a set of them. The user-interface thread writes values (controller
// input in the tick, the on-screen controls) while the render thread reads
// them every frame: the value is one 32-bit atomic cell, and nothing orders
// the values of two variables against each other.
#pragma once

#include "core/FourCC.h"
#include "core/SimpleList.h"

#include <atomic>
#include <cstdint>

class Variable {
public:
    // How the 32-bit cell is read and written.
    enum Type : std::int32_t {
        kInteger = 0, // signed integer; SetValue truncates towards zero
        kFloat = 1,   // the value itself
        kBoolean = 2, // lowest byte 1 or 0
        kTrigger = 3, // signed integer 1 or 0
    };

    // name is not copied: it must outlive the variable (callers pass literals).
    // The type is float and the value the initial one.
    Variable(const wchar_t* name, FourCC id, float initial);
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    virtual ~Variable() = default;

    FourCC GetId() const { return m_id; }
    const wchar_t* GetName() const { return m_name; }
    std::int32_t GetType() const { return m_type; }

    // Stores x by the type, then calls OnChanged, also when nothing changed.
    // An integer variable saturates at the 32-bit range and stores 0 for a
    // not-a-number. Any other type stores nothing.
    void SetValue(float x);
    // The value as a float by the type; 0 for an unknown type.
    float GetValue() const;

protected:
    // Called after every SetValue, on the thread that set it.
    virtual void OnChanged() {}
    // For subclasses, while they are constructed (before any other thread
    // can see the variable). The cell keeps its bits, which the new type may
    // read differently: set a value after changing the type.
    void SetType(std::int32_t type) { m_type = type; }

private:
    const wchar_t* m_name;
    FourCC m_id;
    std::int32_t m_type = kFloat;
    std::atomic<std::uint32_t> m_cell{0};
};

// An owning, unlocked list of variables; clearing or deleting it deletes them.
class VariableContainer : public T_SimpleList<Variable> {
public:
    VariableContainer() : T_SimpleList<Variable>(true, false) {}
    // The first variable of that id from the head, or null.
    Variable* FindVariable(FourCC id);
};
