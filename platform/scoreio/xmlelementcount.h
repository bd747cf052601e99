#pragma once

#include <cstddef>

namespace kv {

// How many elements an XML text opens, counted from its '<' characters without parsing it: every
// '<' that starts neither an end tag, a comment, a declaration nor a processing instruction
// (one inside a comment counts too, so the count is never below the truth). Stops past `limit`
// and then returns limit + 1, so that a text of millions of elements is refused before a tree is
// built for it.
long long countXmlElements(const char* text, std::size_t size, long long limit);

} // namespace kv
