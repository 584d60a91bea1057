// The system's one list kind: a doubly linked list of item pointers behind an
// abstract interface, its iterator, a first-in first-out variant and the walk
// holder that deletes an iterator when a walk ends.
//
// Contract: a list is owning (it deletes items on Remove, Clear and in its
// destructor) or not, and locking (every operation under the list's own
// non-recursive mutex, or under one the owner lends it) or not, both fixed at
// construction. An owned item's
// destructor runs while the mutex is held, so it must not call back into the
// same list. Iterators pre-fetch the next node, so the current item may be
// removed during a walk; the pre-fetched one may not.
//
// CreateIterator makes its iterator on the heap. A walk on the render path
// (every frame) allocates nothing: it holds the iterator itself,
//     for (T_SimpleListIterator<T> it(&list, false); !it.IsDone(); it.Next())
// (true for a walk from the tail).
#pragma once

#include <mutex>

template <class T> class I_Iterator {
public:
    virtual ~I_Iterator() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    virtual T* Current() const = 0;
};

template <class T> class I_List {
public:
    virtual ~I_List() = default;
    virtual void Add(T* item) = 0;
    virtual void Append(T* item) = 0;
    virtual void Remove(T* item) = 0;
    virtual I_Iterator<T>* CreateIterator() = 0;
    virtual bool Contains(T* item) = 0;
    virtual void ClearFromHead() = 0;
    virtual void Clear(bool fromTail) = 0;
};

template <class T> class T_SimpleListIterator;

template <class T> class T_SimpleList : public I_List<T> {
public:
    // constexpr so that lists in static storage are ready before any static
    // constructor runs; the mutex is only allocated for locking lists.
    constexpr explicit T_SimpleList(bool ownsItems = false, bool useLock = false)
        : m_ownsItems(ownsItems), m_mutex(useLock ? new std::mutex : nullptr), m_ownsMutex(useLock)
    {
    }
    // Locking under a mutex that outlives the list and is not deleted with it:
    // a list in static storage locks from its first use with a constant-
    // initialised mutex.
    constexpr T_SimpleList(bool ownsItems, std::mutex& lentLock)
        : m_ownsItems(ownsItems), m_mutex(&lentLock), m_ownsMutex(false)
    {
    }
    T_SimpleList(const T_SimpleList&) = delete;
    T_SimpleList& operator=(const T_SimpleList&) = delete;

    ~T_SimpleList() override
    {
        Clear(false);
        if (m_ownsMutex)
            delete m_mutex;
    }

    void Add(T* item) override { this->Append(item); }

    void Append(T* item) override
    {
        Guard guard(*this);
        Node* node = new Node{item, m_tail, nullptr};
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
    }

    void Remove(T* item) override { Remove(item, m_ownsItems); }

    // Unlinks the first node holding item; deletes the item when deleteItem is set.
    void Remove(T* item, bool deleteItem)
    {
        Guard guard(*this);
        for (Node* n = m_head; n; n = n->next) {
            if (n->item == item) {
                Unlink(n, deleteItem);
                return;
            }
        }
    }

    I_Iterator<T>* CreateIterator() override { return new T_SimpleListIterator<T>(this, false); }
    I_Iterator<T>* CreateIterator(bool reverse) { return new T_SimpleListIterator<T>(this, reverse); }

    bool Contains(T* item) override
    {
        Guard guard(*this);
        for (Node* n = m_head; n; n = n->next)
            if (n->item == item)
                return true;
        return false;
    }

    void ClearFromHead() override { Clear(false); }

    void Clear(bool fromTail) override
    {
        Guard guard(*this);
        while (Node* n = fromTail ? m_tail : m_head)
            Unlink(n, m_ownsItems);
    }

    // Unlinks the last node and hands its item back, never deleting it; null
    // for an empty list.
    T* TakeLast()
    {
        Guard guard(*this);
        if (!m_tail)
            return nullptr;
        T* item = m_tail->item;
        Unlink(m_tail, false);
        return item;
    }

    T* GetFirst()
    {
        Guard guard(*this);
        return m_head ? m_head->item : nullptr;
    }

    // Read without the mutex, as other code reads the count directly.
    int GetCount() const { return m_count; }
    bool OwnsItems() const { return m_ownsItems; }
    bool UsesLock() const { return m_mutex != nullptr; }

private:
    friend class T_SimpleListIterator<T>;

    struct Node {
        T* item;
        Node* prev;
        Node* next;
    };

    // Locks the list's mutex when the list is a locking one.
    class Guard {
    public:
        explicit Guard(const T_SimpleList& list) : m_mutex(list.m_mutex)
        {
            if (m_mutex)
                m_mutex->lock();
        }
        ~Guard()
        {
            if (m_mutex)
                m_mutex->unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::mutex* m_mutex;
    };

    void Unlink(Node* n, bool deleteItem)
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        T* item = n->item;
        --m_count;
        delete n;
        if (deleteItem && item)
            delete item;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    bool m_ownsItems;
    int m_count = 0;
    std::mutex* m_mutex; // null for unlocked lists (raw so the constructor stays constexpr)
    bool m_ownsMutex;
};

template <class T> class T_SimpleListIterator : public I_Iterator<T> {
public:
    T_SimpleListIterator(T_SimpleList<T>* list, bool reverse) : m_list(list), m_reverse(reverse) { First(); }

    void First() override
    {
        typename T_SimpleList<T>::Guard guard(*m_list);
        m_current = m_reverse ? m_list->m_tail : m_list->m_head;
        m_next = Step(m_current);
    }

    void Next() override
    {
        typename T_SimpleList<T>::Guard guard(*m_list);
        m_current = m_next;
        m_next = Step(m_current);
    }

    bool IsDone() const override { return m_current == nullptr; }
    T* Current() const override { return m_current->item; }

private:
    using Node = typename T_SimpleList<T>::Node;
    Node* Step(Node* n) const { return n ? (m_reverse ? n->prev : n->next) : nullptr; }

    T_SimpleList<T>* m_list;
    Node* m_current = nullptr;
    Node* m_next = nullptr;
    bool m_reverse;
};

// First in, first out: producers push at the tail, the consumer takes
// GetFirst and removes it without deleting.
template <class T> class T_Stack : public T_SimpleList<T> {
public:
    using T_SimpleList<T>::T_SimpleList;
    void Push(T* item) { T_SimpleList<T>::Append(item); }
    void Add(T* item) override { Push(item); }
    void Append(T* item) override { Push(item); }
};

// Deletes the iterator it holds when the walk ends, also when it ends early.
template <class T> class IteratorPtr {
public:
    explicit IteratorPtr(I_Iterator<T>* it = nullptr) : m_it(it) {}
    IteratorPtr(const IteratorPtr&) = delete;
    IteratorPtr& operator=(const IteratorPtr&) = delete;
    ~IteratorPtr() { delete m_it; }

    I_Iterator<T>* operator->() const { return m_it; }
    I_Iterator<T>* Get() const { return m_it; }

private:
    I_Iterator<T>* m_it;
};
