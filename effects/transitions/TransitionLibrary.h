// The process-wide list of transitions the user can choose for the
// crossfade, in registration order. The main window fills it at start-up;
// the render thread gives the transitions their GPU objects when the engine
// starts and takes them back when it stops; the engine takes the first as
// its initial crossfade transition and the preferences list the names.
//
// Contract: the list owns its transitions and takes its own lock in each
// operation, so a single call (GetFirst, FindTransition) is safe from any
// thread; a walk with an iterator is not, and happens only while nothing
// adds to the list.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "effects/transitions/TransitionEffect.h"

class TransitionLibrary : public T_Singleton<TransitionLibrary> {
public:
    // Appends the transition and answers true, unless it needs a GPU level
    // above the device's: then false, and the caller deletes it.
    bool AddTransition(TransitionEffect* transition);
    // The first transition whose name is exactly the text (case-sensitive),
    // or null.
    TransitionEffect* FindTransition(const wchar_t* name);
    // The shared blend resources, then each transition's objects in list
    // order; false at the first failure (the later transitions are then not
    // set up).
    bool CreateGPUResources(GPU::Renderer*& renderer);
    // The shared resources, then each transition's objects.
    void ReleaseGPUResources();

    TransitionEffect* GetFirst() { return m_transitions.GetFirst(); }
    // A new iterator in list order; the caller deletes it.
    I_Iterator<TransitionEffect>* CreateIterator() { return m_transitions.CreateIterator(); }
    int GetCount() const { return m_transitions.GetCount(); }

private:
    friend class T_Singleton<TransitionLibrary>;
    TransitionLibrary() : m_transitions(true, true) {}

    T_SimpleList<TransitionEffect> m_transitions;
};

// Offers the seven transitions to the library in their fixed order and
// deletes each one it refuses.
void AddTransitionsToLibrary();
