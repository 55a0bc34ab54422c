#pragma once
// Intrusive doubly linked list: the links live in the listed objects, which derive from
// vstd::listElement<T> once per list type they can stand in. The list never allocates and never
// frees; it only links objects that their owner creates and deletes. An element is in at most
// one list (per listElement base) and leaves it when it is appended elsewhere or destroyed.
//
// Iterating from first along next (or from last along prev) may unlink or delete the current
// element as long as its successor was taken first.

namespace vstd {

template <class T> class list;

template <class T> class listElement {
public:
    listElement() : list(nullptr), prev(nullptr), next(nullptr) {}
    listElement(const listElement&) = delete;
    listElement& operator=(const listElement&) = delete;
    virtual ~listElement() { remove(); }

    // Takes the element out of its list; nothing when it is in none.
    void remove()
    {
        if (!list) return;
        // Neighbours are reached through their (live) T, never by casting this, which may be
        // half destroyed here.
        if (prev) link(prev)->next = next;
        else list->first = next;
        if (next) link(next)->prev = prev;
        else list->last = prev;
        list = nullptr;
        prev = nullptr;
        next = nullptr;
    }

    vstd::list<T>* list;  // the list that holds the element, null in none
    T* prev;              // null at the head
    T* next;              // null at the tail

private:
    static listElement* link(T* e) { return e; }
};

template <class T> class list {
public:
    list() : first(nullptr), last(nullptr) {}
    list(const list&) = delete;
    list& operator=(const list&) = delete;
    // Unlinks every element from the head, deleting none.
    virtual ~list()
    {
        while (first) link(first)->remove();
    }

    void push_back(T* element)
    {
        listElement<T>* e = link(element);
        e->remove();
        e->list = this;
        e->prev = last;
        e->next = nullptr;
        if (last) link(last)->next = element;
        else first = element;
        last = element;
    }

    void push_front(T* element)
    {
        listElement<T>* e = link(element);
        e->remove();
        e->list = this;
        e->prev = nullptr;
        e->next = first;
        if (first) link(first)->prev = element;
        else last = element;
        first = element;
    }

    T* first;  // null when empty
    T* last;   // null when empty

private:
    static listElement<T>* link(T* e) { return e; }
};

}  // namespace vstd
