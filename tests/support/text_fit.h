#pragma once

#include <QQuickItem>
#include <QStringList>

namespace parlavox::testing {

// The shown texts under `root` that a person cannot read whole, one line each naming the text
// and why: cut with an ellipsis or by a line limit, running past its own box, cut off by an
// ancestor that clips, or drawn over another text; and one-line fields, while not typed in,
// that hold more than they show. Hidden and transparent items are left out. Texts scrolled out
// of a view are checked as laid out; what they overlap counts only where they show.
QStringList unreadableTexts(QQuickItem* root);

} // namespace parlavox::testing
