// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/ofx_elements.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Value elements that banks leave empty and open; read as aggregates, they would swallow the
// elements after them.
constexpr std::array<std::string_view, 22> valueElements = {
    "NAME",     "MEMO",     "CHECKNUM", "REFNUM",   "PAYEEID", "EXTDNAME", "SIC",    "SRVRTID",
    "FITID",    "TRNTYPE",  "DTPOSTED", "DTUSER",   "DTAVAIL", "TRNAMT",   "ACCTID", "BANKID",
    "BRANCHID", "ACCTTYPE", "CURDEF",   "LANGUAGE", "MESSAGE", "CURSYM"};

// The comparison is exact, so the name must be in upper case, as tagToken makes it.
bool isValueElement(std::string_view name) {
    return std::find(valueElements.begin(), valueElements.end(), name) != valueElements.end();
}

// Zero, surrogates and codes past 0x10FFFF cannot stand in the text and become the replacement
// character U+FFFD. Other codes take one to four bytes: 233 (0xE9) gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += "\xEF\xBF\xBD";
    } else if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// "&#233;", "&#xE9;" or a named entity at the start of `text`: the characters it stands for and
// its length, or nothing for an ampersand that starts none (kept as it is).
std::size_t decodeEntity(std::string_view text, std::string& out) {
    const auto end = text.find(';');
    // `end` counts from the ampersand, so the name has one to nine characters. The upper limit
    // keeps a loose "&" from pairing with a distant ";" and keeps the number below small enough
    // not to overflow.
    if (end == std::string_view::npos || end < 2 || end > 10) {
        return 0;
    }
    const auto name = text.substr(1, end - 1);
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> named = {
        {{"amp", "&"},
         {"lt", "<"},
         {"gt", ">"},
         {"quot", "\""},
         {"apos", "'"},
         {"nbsp", "\xC2\xA0"}}};
    for (const auto& [entity, characters] : named) {
        if (name == entity) {
            out += characters;
            return end + 1;
        }
    }
    if (name.front() != '#') {
        return 0;
    }
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const auto digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return 0;
    }
    unsigned long code = 0;
    for (const char c : digits) {
        const auto byte = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(byte) : !std::isdigit(byte)) {
            // Nothing has been added to `out` yet, so the caller can still copy the ampersand as
            // it stands.
            return 0;
        }
        const unsigned long digit = std::isdigit(byte)
                                        ? static_cast<unsigned long>(c - '0')
                                        : static_cast<unsigned long>(std::tolower(byte) - 'a' + 10);
        // "&#xE9;" goes 14, then 14 * 16 + 9 = 233, and the length returned is 6.
        code = code * (hex ? 16 : 10) + digit;
    }
    appendUtf8(out, code);
    return end + 1;
}

// Decodes in one pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<". An
// ampersand that starts no entity is copied like any other character, which leaves "AT&T"
// unchanged.
void appendDecoded(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            if (const std::size_t length = decodeEntity(text.substr(at), out); length > 0) {
                at += length;
                continue;
            }
        }
        out += text[at++];
    }
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // toupper is undefined for negative values, which a plain char can hold for bytes past
        // 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

enum class TokenKind { start, end, text, end_of_text };

struct Token {
    TokenKind kind = TokenKind::end_of_text;
    std::string name;    // tags
    std::string text;    // text, decoded
    bool closed = false; // "<NAME/>"
};

// Cuts the text into tags and text on demand, moving `at` past each token it returns. It holds
// only a view, so the text must outlive it. Comments, declarations and instructions give no token.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text)
        : text(text)
        , nextClose(text.find('>')) {}

    Token next() {
        while (at < text.size()) {
            if (text[at] != '<') {
                return textToken();
            }
            const auto rest = text.substr(at);
            // Must come before the "<!" test below, which would drop the section as a declaration.
            // Comments are tested before it too, since they may hold a ">" of their own.
            if (rest.starts_with("<![CDATA[")) {
                return textToken();
            }
            if (rest.starts_with("<!--")) {
                skipPast("-->");
            } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
                skipPast(">");
            } else if (auto tag = tagToken()) {
                return *tag;
            } else {
                // `at` still stands on the "<" here, and textToken takes at least that character,
                // so the loop moves on.
                return textToken();
            }
        }
        return {};
    }

private:
    void skipPast(std::string_view marker) {
        const auto end = text.find(marker, at);
        // Without the closing marker the rest of the text is skipped.
        at = end == std::string_view::npos ? text.size() : end + marker.size();
    }

    // Text up to the next tag, CDATA sections included. Its first character is taken whatever
    // it is: a "<" that starts no tag that can be read is text.
    Token textToken() {
        Token token{.kind = TokenKind::text};
        const std::size_t start = at;
        while (at < text.size()) {
            const auto rest = text.substr(at);
            if (rest.starts_with("<![CDATA[")) {
                // The 9 is the length of "<![CDATA[". The content is added as it is, without
                // decoding entities; an unclosed section runs to the end of the text.
                const auto end = text.find("]]>", at + 9);
                const auto stop = end == std::string_view::npos ? text.size() : end;
                token.text += text.substr(at + 9, stop - at - 9);
                at = end == std::string_view::npos ? text.size() : end + 3;
                continue;
            }
            // Without the test against `start`, a "<" that next() could not read as a tag would
            // end the token at once, and `at` would never advance.
            if (at != start && rest.front() == '<' && isTagStart(rest)) {
                break;
            }
            // Searching from the next character lets a "<" at `at` pass as text: "a < b" is read
            // in two pieces into one token.
            const auto next = text.find('<', at + 1);
            const auto stop = next == std::string_view::npos ? text.size() : next;
            appendDecoded(token.text, text.substr(at, stop - at));
            at = stop;
        }
        return token;
    }

    static bool isNameCharacter(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' ||
               c == '-' || c == ':';
    }

    // A "<" that begins a tag, a comment, a declaration or an instruction; any other "<" is text.
    static bool isTagStart(std::string_view rest) {
        if (rest.size() < 2) {
            return false;
        }
        const char c = rest[1];
        return c == '/' || c == '!' || c == '?' || std::isalpha(static_cast<unsigned char>(c));
    }

    std::optional<Token> tagToken() {
        // The next ">" is found once for every "<" before it, not searched for again from each.
        if (nextClose != std::string_view::npos && nextClose < at) {
            nextClose = text.find('>', at);
        }
        const auto close = nextClose;
        if (close == std::string_view::npos || !isTagStart(text.substr(at))) {
            // `at` is unchanged on failure, so next() can read the same "<" as text.
            return std::nullopt;
        }
        auto inside = text.substr(at + 1, close - at - 1);
        Token token{.kind = TokenKind::start};
        if (inside.starts_with('/')) {
            token.kind = TokenKind::end;
            inside.remove_prefix(1);
        }
        if (inside.ends_with('/')) {
            token.closed = true;
            inside.remove_suffix(1);
        }
        std::size_t length = 0;
        // The name stops at the first other character, so attributes after it are ignored.
        while (length < inside.size() && isNameCharacter(inside[length])) {
            ++length;
        }
        if (length == 0) {
            return std::nullopt;
        }
        token.name = upperCase(inside.substr(0, length));
        at = close + 1;
        return token;
    }

    std::string_view text;
    std::size_t at = 0;
    std::size_t nextClose;
};

// Builds the tree from start and end tags. `open` is the path from the root to the innermost open
// aggregate, and the root never leaves it. New elements are added only to the innermost one, whose
// children are not in `open`, so a growing child list does not invalidate the pointers held here.
// The document must stay in place while the builder is used.
class TreeBuilder {
public:
    explicit TreeBuilder(OfxDocument& document)
        : document(document) {
        open.push_back(&document.root);
    }

    // Returns false once the nesting is too deep to go on.
    bool start(Token tag, Tokenizer& tokens, Token& lookahead) {
        // Banks may leave out end tags, so a second "STMTTRN" becomes a sibling of the first and
        // not its child.
        closeOpen(tag.name);
        OfxElement element{.name = std::move(tag.name)};
        lookahead = tag.closed ? tokens.next() : Token{};
        std::string value;
        if (!tag.closed) {
            // Whether this is a value or an aggregate shows only in what follows, so the text and
            // one more token are read ahead. That token has left the tokenizer and must go back to
            // the caller through `lookahead`.
            lookahead = tokens.next();
            if (lookahead.kind == TokenKind::text) {
                // Line breaks and indentation between tags trim to nothing, so they do not turn an
                // aggregate into a value.
                value = trimmed(lookahead.text);
                lookahead = tokens.next();
            }
        }
        const bool closesItself =
            lookahead.kind == TokenKind::end && lookahead.name == element.name;
        if (closesItself) {
            lookahead = tokens.next();
        }
        // Each of these makes a leaf that is never opened. "<TRNAMT>-5.00<NAME>" stores "-5.00"
        // without an end tag and leaves NAME as the lookahead.
        if (tag.closed || closesItself || !value.empty() || isValueElement(element.name)) {
            element.value = std::move(value);
            open.back()->children.push_back(std::move(element));
            return true;
        }
        // `open` counts the root as well, so up to ofxMaxDepth aggregates can be open below it.
        if (open.size() > ofxMaxDepth) {
            document.tooDeep = true;
            return false;
        }
        open.back()->children.push_back(std::move(element));
        open.push_back(&open.back()->children.back());
        return true;
    }

    void end(const std::string& name) {
        // The search runs from the innermost element outwards and stops short of the root, so an
        // end tag that matches nothing open is ignored.
        const auto found =
            std::find_if(open.rbegin(), open.rend() - 1,
                         [&](const OfxElement* element) { return element->name == name; });
        if (found != open.rend() - 1) {
            // base() - 1 is the forward iterator to the element found. It goes together with all
            // opened inside it: with A, B and C open, the end of B leaves only A.
            open.erase(found.base() - 1, open.end());
        }
    }

    // Whatever is still open when the text ends was cut short.
    void finish() {
        // Starts after the root, which has no end tag of its own.
        for (auto it = open.begin() + 1; it != open.end(); ++it) {
            (*it)->complete = false;
        }
    }

private:
    // An aggregate that starts again where one of its name is open ends that one first.
    void closeOpen(const std::string& name) { end(name); }

    OfxDocument& document;
    std::vector<OfxElement*> open;
};

} // namespace

// Looks at direct children only and returns the first match. The pointer leads into this element's
// own list, so it is good only while that list is unchanged.
const OfxElement* OfxElement::child(std::string_view childName) const {
    const auto found =
        std::find_if(children.begin(), children.end(),
                     [&](const OfxElement& element) { return element.name == childName; });
    return found == children.end() ? nullptr : &*found;
}

// A missing child, an aggregate and an empty value all give none, so callers need not tell them
// apart.
std::optional<std::string> OfxElement::text(std::string_view childName) const {
    const OfxElement* element = child(childName);
    if (!element || !element->value || element->value->empty()) {
        return std::nullopt;
    }
    return element->value;
}

OfxDocument parseOfxElements(std::string_view text) {
    OfxDocument document;
    Tokenizer tokens(text);
    TreeBuilder tree(document);
    Token token = tokens.next();
    while (token.kind != TokenKind::end_of_text) {
        if (token.kind == TokenKind::start) {
            Token lookahead;
            if (!tree.start(std::move(token), tokens, lookahead)) {
                // The tree read so far is kept, and finish() below still marks the open aggregates
                // as incomplete.
                break;
            }
            token = std::move(lookahead);
            // The lookahead is already the next token; calling next() here would lose it.
            continue;
        }
        if (token.kind == TokenKind::end) {
            tree.end(token.name);
        }
        // Text that reaches this point follows no start tag directly and is dropped.
        token = tokens.next();
    }
    tree.finish();
    return document;
}
