#pragma once
// The shell's utility classes offer each operation also as a member holding a callable. The
// callable refers to its object without owning it: once the object is gone a call does nothing
// and returns a value-initialised result (0, false or null). Reading and assigning a callable
// are atomic, so one thread may replace it while another calls it.
#include <functional>
#include <memory>
#include <mutex>

// Lives as long as its object; callables keep only a weak reference to it.
class ShellLifeToken {
public:
    ShellLifeToken() : alive(std::make_shared<char>(0)) {}
    ShellLifeToken(const ShellLifeToken&) = delete;
    ShellLifeToken& operator=(const ShellLifeToken&) = delete;
    std::weak_ptr<char> Weak() const { return alive; }

private:
    std::shared_ptr<char> alive;
};

template <typename Signature> class ShellCallable;

template <typename R, typename... Args> class ShellCallable<R(Args...)> {
public:
    ShellCallable() = default;

    template <typename Object, typename Method> ShellCallable(const ShellLifeToken& token, Object* object, Method method)
    {
        std::weak_ptr<char> weak = token.Weak();
        fn = [weak, object, method](Args... args) -> R {
            if (weak.expired()) return R();
            return (object->*method)(args...);
        };
    }

    ShellCallable(const ShellCallable& other) : fn(other.Get()) {}

    ShellCallable& operator=(const ShellCallable& other)
    {
        std::function<R(Args...)> copy = other.Get();
        std::lock_guard<std::mutex> guard(lock);
        fn = std::move(copy);
        return *this;
    }

    R operator()(Args... args) const
    {
        std::function<R(Args...)> f = Get();
        if (!f) return R();
        return f(args...);
    }

private:
    std::function<R(Args...)> Get() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return fn;
    }

    mutable std::mutex lock;
    std::function<R(Args...)> fn;
};
