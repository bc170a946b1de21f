/*
 * Reads an HTTP reply one byte at a time through two nested state machines and refuses it at the
 * first forbidden markup. feed hands each byte to frame, which strips the header and the chunk
 * framing and passes body bytes on to step, where the XML state decides what counts as a
 * declaration or a reference. The two states advance independently, so a token cut by a chunk or a
 * feed boundary resumes where it stopped. reset must come before each new reply, because a refusal
 * sticks.
 */
#include "replyguard.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool isPredefinedOrNumeric(const std::string &name)
{
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")
        return true;
    // An empty name, "#" and "#x" hold no digits and are refused. "#x41" is read from index 2 and
    // may hold hex letters; "#4a" is read from index 1 and may not.
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x';
    const size_t first = hex ? 2 : 1;
    if (name.size() <= first)
        return false;
    for (size_t i = first; i < name.size(); ++i) {
        const char c = name[i];
        const bool digit = c >= '0' && c <= '9';
        const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && hexLetter))
            return false;
    }
    return true;
}

}  // namespace

void ReplyGuard::reset()
{
    framing_ = Framing::Head;
    head_.clear();
    chunkLine_.clear();
    chunkLeft_ = 0;
    state_ = State::Text;
    pending_.clear();
    tail_.clear();
    failed_ = false;
}

bool ReplyGuard::feed(const char *data, size_t length)
{
    for (size_t i = 0; i < length && !failed_; ++i)
        failed_ = !frame(data[i]);
    return !failed_;
}

// Separates the XML text from the HTTP header and the chunk framing.
bool ReplyGuard::frame(char c)
{
    switch (framing_) {
    case Framing::Head: {
        head_ += c;
        const size_t n = head_.size();
        if (n >= 4 && head_.compare(n - 4, 4, "\r\n\r\n") == 0) {
            std::string lower(head_);
            for (char &ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            const bool chunked = lower.find("transfer-encoding: chunked") != std::string::npos
                || lower.find("transfer-encoding:chunked") != std::string::npos;
            // An interim "100 Continue" is followed by the real header.
            if (lower.rfind("http/1.1 100", 0) == 0 || lower.rfind("http/1.0 100", 0) == 0)
                head_.clear();
            else
                framing_ = chunked ? Framing::ChunkSize : Framing::Plain;
        }
        return head_.size() <= 64 * 1024;
    }
    case Framing::Plain:
        return step(c);
    case Framing::ChunkSize:
        if (c != '\n') {
            chunkLine_ += c;
            return chunkLine_.size() <= 256;
        }
        // strtoull stops at the first character that is not a hex digit, so a trailing carriage
        // return or chunk extension does no harm: "1a" followed by either gives 26. Size 0 marks
        // the last chunk, after which nothing is scanned.
        chunkLeft_ = size_t(std::strtoull(chunkLine_.c_str(), nullptr, 16));
        chunkLine_.clear();
        framing_ = chunkLeft_ ? Framing::ChunkData : Framing::Trailer;
        return true;
    case Framing::ChunkData:
        // The count is at least 1 here, and the byte that brings it to 0 is still data, so it must
        // reach step as well.
        if (--chunkLeft_ == 0)
            framing_ = Framing::ChunkEnd;
        return step(c);
    case Framing::ChunkEnd:
        if (c == '\n')
            framing_ = Framing::ChunkSize;
        return true;
    case Framing::Trailer:
        return true;
    }
    return true;
}

bool ReplyGuard::step(char c)
{
    switch (state_) {
    case State::Text:
        if (c == '<') {
            state_ = State::Markup;
            pending_.assign(1, c);
        } else if (c == '&') {
            state_ = State::Reference;
            pending_.clear();
        }
        return true;
    case State::Markup:
        pending_ += c;
        return markupDecided();
    case State::Reference:
        return referenceDecided(c);
    case State::Comment:
    case State::CData: {
        // A window of three characters finds the end marker however the input was cut. It starts
        // empty, so the dashes of the opening cannot count towards "-->".
        tail_ += c;
        if (tail_.size() > 3)
            tail_.erase(0, tail_.size() - 3);
        const char *end = state_ == State::Comment ? "-->" : "]]>";
        if (tail_ == end) {
            state_ = State::Text;
            tail_.clear();
        }
        return true;
    }
    }
    return true;
}

// Called with each further character after "<" until the kind of markup is
// known. Names are compared as XML spells them (case-sensitive).
bool ReplyGuard::markupDecided()
{
    static const char *const comment = "<!--";
    static const char *const cdata = "<![CDATA[";
    // Tags go straight back to Text, so references in attribute values are checked like those in
    // content.
    if (pending_.size() == 2 && pending_[1] != '!') {
        state_ = State::Text;   // an element tag or a processing instruction
        return true;
    }
    // Compares only what has arrived: "<!" fits both openings, "<!-" only the comment, and "<!D"
    // neither, so it is refused.
    if (std::strncmp(comment, pending_.c_str(), pending_.size()) == 0) {
        if (pending_.size() == std::strlen(comment)) {
            state_ = State::Comment;
            tail_.clear();
        }
        return true;
    }
    if (std::strncmp(cdata, pending_.c_str(), pending_.size()) == 0) {
        if (pending_.size() == std::strlen(cdata)) {
            state_ = State::CData;
            tail_.clear();
        }
        return true;
    }
    // Any other "<!" declaration (DOCTYPE, ENTITY, ...) is refused.
    return false;
}

bool ReplyGuard::referenceDecided(char c)
{
    if (c == ';') {
        state_ = State::Text;
        return isPredefinedOrNumeric(pending_);
    }
    pending_ += c;
    // The longest reference allowed is a character number; anything longer
    // is no reference this reply may hold.
    return pending_.size() <= 12;
}
