#pragma once
// The two sides of the JSON benchmark. Each lives in a translation unit of its own, compiled
// like the project's libraries; the timing loops call them once per document.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace json_bench {

// Building from program values: the steps of one document, replayed by each side into its
// own writer.
struct Step {
    enum Kind { OBJECT, ARRAY, END, STRING, INT, BOOL } kind;
    std::string name;
    std::string text;
    int number;
    bool hasName;
};

class Side {
public:
    virtual ~Side() = default;
    // Parses the text in place (it is a fresh copy of a document); false on failure.
    virtual bool Decode(char* text) = 0;
    // Decodes the documents once, untimed, for Encode.
    virtual void Keep(const std::vector<std::string>& docs) = 0;
    // Writes document i of Keep as compact text; returns its length.
    virtual size_t Encode(size_t i) = 0;
    // Builds one document from its steps and writes it; returns its length.
    virtual size_t Build(const std::vector<Step>& steps) = 0;
    // The text of the last Encode or Build.
    virtual const char* Output() const = 0;
};

// longest: the longest document, for the sides' buffers.
std::unique_ptr<Side> MakeOurs(size_t longest);
std::unique_ptr<Side> MakeRapid(size_t longest);
// The steps of a document, read with RapidJSON.
std::vector<Step> StepsOf(const std::string& doc);

}  // namespace json_bench
