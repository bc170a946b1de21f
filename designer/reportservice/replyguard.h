#pragma once

#include <cstddef>
#include <string>

// Watches an HTTP reply as it arrives, in pieces of any size, for what gSOAP
// would pass over quietly in its XML: a document type declaration (gSOAP
// skips it, with any entities it declares) and an entity reference other than
// the five predefined and the numeric ones (gSOAP turns it into a stand-in
// character, so a value would silently change). The HTTP header is passed
// over, a chunked body is read through its chunk framing, and comments and
// CDATA sections are passed over.
class ReplyGuard {
public:
    void reset();
    // False once the reply so far holds something refused; it stays false.
    bool feed(const char *data, size_t length);
    bool failed() const { return failed_; }

private:
    enum class State { Text, Markup, Reference, Comment, CData };
    enum class Framing { Head, Plain, ChunkSize, ChunkData, ChunkEnd, Trailer };
    bool frame(char c);
    bool step(char c);
    bool markupDecided();
    bool referenceDecided(char c);

    Framing framing_ = Framing::Head;
    std::string head_;        // the HTTP header so far
    std::string chunkLine_;   // the chunk-size line so far
    size_t chunkLeft_ = 0;
    State state_ = State::Text;
    std::string pending_;   // the start of the markup or reference being read
    std::string tail_;      // the last characters of a comment or CDATA section
    bool failed_ = false;
};
