#pragma once
// The check that no result reaches a user inside the call of the user that caused it. The test
// makes its calls into the object through Call; the user double passes each result callback
// (not the synchronous ones such as sends and timer starts) to Result; NoneInside then fails
// naming every result that came too early.
//
//   NoResultInsideCall calls;
//   calls.Call([&] { dtls.Close(); });   // the double: calls.Result("dtlsConnectionClosed")
//   mux->RunExecs();
//   EXPECT_TRUE(calls.NoneInside());
//
// A result callback that calls into the object again marks that call too (Call nests).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class NoResultInsideCall {
public:
    template <class F> void Call(F&& call)
    {
        depth++;
        std::forward<F>(call)();
        depth--;
    }
    void Result(const std::string& name)
    {
        if (depth) inside.push_back(name);
    }
    bool InCall() const { return depth > 0; }

    testing::AssertionResult NoneInside() const
    {
        if (inside.empty()) return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << "reported inside the call that caused it:";
        for (const std::string& name : inside) failure << " " << name;
        return failure;
    }

private:
    int depth = 0;
    std::vector<std::string> inside;
};
