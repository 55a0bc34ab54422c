#pragma once
// The local addresses a session must not use, from a comma-separated text of prefixes: an
// entry and an address agree when they are equal over the length of the shorter one, so "10."
// excludes every address that starts with "10.".
class ExcludedInterfaces {
public:
    static constexpr int maxEntries = 10;

    ExcludedInterfaces() = default;
    ExcludedInterfaces(const ExcludedInterfaces&) = delete;
    ExcludedInterfaces& operator=(const ExcludedInterfaces&) = delete;
    ~ExcludedInterfaces() { Clear(); }

    // Drops the blanks, then splits at "," into at most ten entries; an empty entry (a trailing
    // ",") ends the list. owner names the session in the log lines.
    void Parse(const char* text, const void* owner);
    bool Matches(const char* address, const void* owner) const;
    void Clear();

    int Count() const { return count; }
    const char* Entry(int i) const { return entries[i]; }

private:
    char* entries[maxEntries] = {};
    int count = 0;
};
