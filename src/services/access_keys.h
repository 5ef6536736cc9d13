#pragma once

class QAbstractButton;

namespace cw {

// Makes Alt plus a button's marked letter press it. Qt does this itself on desktop platforms;
// where the platform switches mnemonics off (the offscreen one, for instance) the key is bound
// here instead, so the access keys work the same everywhere without being bound twice.
void ensureAccessKey(QAbstractButton& button);

} // namespace cw
