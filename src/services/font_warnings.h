#pragma once

namespace cw {

// Keeps off stderr the warning Qt prints each time it shapes a script in a font that lacks
// the tables for it and falls back ("OpenType support missing for ..."): the text is drawn
// all the same, from a fallback font, and a session showing other scripts printed hundreds of
// them. Every other message goes on to the handler that was in place. Call once, early.
void installFontWarningFilter();

} // namespace cw
