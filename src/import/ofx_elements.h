// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The elements of an OFX text, for both generations of the format: OFX 1 is SGML, whose value
// elements ("<TRNAMT>-4.20") may be left open, OFX 2 is XML, which closes them; banks write
// either with or without line breaks, and some close some elements and not others. An element
// followed by text is a value; one followed by another tag is an aggregate, except the value
// elements that may be empty ("<NAME>" left empty and open is still a value). A tag that closes
// an aggregate also closes whatever it holds that is still open, and an aggregate that starts
// again where it is already open ("<STMTTRN>" twice) ends the open one first.
struct OfxElement {
    std::string name;                 // upper case
    std::optional<std::string> value; // a value element's text, trimmed; none for an aggregate
    std::vector<OfxElement> children;
    // False for an aggregate the text ended inside of: a file cut short.
    bool complete = true;

    // The first child of that name, or null.
    const OfxElement* child(std::string_view childName) const;
    // The trimmed text of the first child of that name; none when it is missing or empty.
    std::optional<std::string> text(std::string_view childName) const;
};

// Aggregates nested deeper than this end the reading: OFX nests a dozen levels, and the tree is
// walked recursively.
inline constexpr std::size_t ofxMaxDepth = 64;

struct OfxDocument {
    OfxElement root; // unnamed; holds the top-level elements
    bool tooDeep = false;
};

// The elements of a text already decoded to UTF-8. Headers, processing instructions, comments and
// declarations are skipped; CDATA sections are text; character entities are decoded.
OfxDocument parseOfxElements(std::string_view text);
