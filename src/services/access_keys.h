#pragma once

class QAbstractButton;

namespace cw {

// Makes Alt plus a button's marked letter press it, at once: the click happens before the key
// press returns, not after Qt's 100 ms animation. Qt binds the key itself on desktop
// platforms; where the platform switches mnemonics off (the offscreen one, for instance) the
// key is bound here instead, so the access keys work the same everywhere without being bound
// twice.
void ensureAccessKey(QAbstractButton& button);

} // namespace cw
