// The owning lists of a shader effect's parts: a bounded table in order of
// adding, found by exact name. Copying a list copies every member by its own
// kind (through Clone where the member type has kinds).
#pragma once

#include "effects/shader/ShaderFXComponent.h"

#include <memory>
#include <string>
#include <vector>

template <class T, int Capacity> class FXComponentList : public ShaderFXComponent {
public:
    static constexpr int kCapacity = Capacity;

    FXComponentList() = default;
    FXComponentList(const FXComponentList& other) : ShaderFXComponent(other)
    {
        m_members.reserve(other.m_members.size());
        for (const auto& member : other.m_members)
            m_members.push_back(CopyOf(*member));
    }
    FXComponentList& operator=(const FXComponentList&) = delete;

    // Takes the member; false, and the member deleted, when the table is full.
    bool Add(std::unique_ptr<T> member)
    {
        if (!member || GetCount() >= Capacity)
            return false;
        m_members.push_back(std::move(member));
        return true;
    }
    int GetCount() const { return static_cast<int>(m_members.size()); }
    bool IsFull() const { return GetCount() >= Capacity; }
    // Null beyond the count.
    T* Get(int index) const { return index >= 0 && index < GetCount() ? m_members[index].get() : nullptr; }
    // The first member of exactly that name, or null.
    T* Find(const std::wstring& name) const
    {
        for (const auto& member : m_members)
            if (member->name == name)
                return member.get();
        return nullptr;
    }

private:
    static std::unique_ptr<T> CopyOf(const T& member)
    {
        if constexpr (requires { member.Clone(); })
            return member.Clone();
        else
            return std::make_unique<T>(member);
    }

    std::vector<std::unique_ptr<T>> m_members;
};
