#pragma once
// The one way an object changes state. A machine declares, at its top, an enum class of its
// states ending in Count, and one table naming each state, in enum order, with the states it may
// move to:
//
//   enum class DoorState { Closed, Open, Locked, Count };
//   constexpr StateTable<DoorState> doorStates = {
//       {DoorState::Closed, "Closed", {DoorState::Open, DoorState::Locked}},
//       {DoorState::Open, "Open", {DoorState::Closed}},
//       {DoorState::Locked, "Locked", {DoorState::Closed}},
//   };
//
// The object holds a StateMachine made from the table, asks it with Is and In, and changes it
// only with Move. Move logs "Door(%08x)::Unlock state Locked -> Closed" (the calling function)
// under the object's log flag, and asserts on a move the table does not have. Moving to the
// state the machine is in is no move: nothing is checked or logged.
#include <cstddef>
#include <initializer_list>

#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"

template <class State> class StateTable {
public:
    static constexpr size_t count = (size_t)State::Count;
    static_assert(count <= 64, "the moves of a state are one 64-bit mask");

    struct Row {
        State state;
        const char* name;
        std::initializer_list<State> to;
    };

    // Rows out of enum order, or missing, make the table fail to compile.
    constexpr StateTable(std::initializer_list<Row> rows) : names{}, moves{}
    {
        size_t i = 0;
        for (const Row& row : rows) {
            if ((size_t)row.state != i) RowsOutOfOrder();
            names[i] = row.name;
            for (State to : row.to) moves[i] |= (u64)1 << (size_t)to;
            i++;
        }
        if (i != count) RowsOutOfOrder();
    }

    constexpr bool Allows(State from, State to) const { return moves[(size_t)from] >> (size_t)to & 1; }
    constexpr const char* Name(State s) const { return (size_t)s < count ? names[(size_t)s] : "?"; }

private:
    static void RowsOutOfOrder() {}  // not constexpr: calling it stops the compilation

    const char* names[count];
    u64 moves[count];
};

// Where a machine's moves are logged: "<kind>(%08x)::<caller> state <old> -> <new>", the object's
// identity in the parentheses, when the log's mask has flag.
struct StateLog {
    const char* kind;
    const void* object;
    IInstanceLog* log;
    u64 flag;
};

void StateMoveLogged(const StateLog& where, const char* caller, const char* from, const char* to);
[[noreturn]] void StateMoveRefused(const StateLog& where, const char* caller, unsigned line, const char* from,
                                   const char* to);

template <class State> class StateMachine {
public:
    StateMachine(const StateTable<State>& table, State initial, const StateLog& where)
        : table(table), where(where), state(initial)
    {
    }
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    State Get() const { return state; }
    bool Is(State s) const { return state == s; }
    template <class... States> bool In(States... s) const { return ((state == s) || ...); }
    const char* Name() const { return table.Name(state); }

    void Move(State to, const char* caller = __builtin_FUNCTION(), unsigned line = __builtin_LINE())
    {
        if (to == state) return;
        if (!table.Allows(state, to)) StateMoveRefused(where, caller, line, table.Name(state), table.Name(to));
        if (where.log && (where.log->logFlags & where.flag))
            StateMoveLogged(where, caller, table.Name(state), table.Name(to));
        state = to;
    }

private:
    const StateTable<State>& table;
    StateLog where;
    State state;
};
