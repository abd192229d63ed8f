#include "support/text_fit.h"

#include <QList>

namespace parlavox::testing {

namespace {

// Less than a pixel is rounding, not a cut.
constexpr qreal kSlack = 1.0;

struct ShownText {
    QString text;
    QRectF visible; // where its glyphs show, in the root's coordinates
};

QString quoted(const QString& text)
{
    QString line = text.simplified();
    if (line.size() > 60) line = line.left(57) + QStringLiteral("...");
    return QLatin1Char('"') + line + QLatin1Char('"');
}

QString nameOf(const QQuickItem* item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

bool runsPast(const QRectF& inner, const QRectF& outer, bool vertically)
{
    if (inner.left() < outer.left() - kSlack || inner.right() > outer.right() + kSlack) return true;
    return vertically && (inner.top() < outer.top() - kSlack || inner.bottom() > outer.bottom() + kSlack);
}

// A one-line field that scrolls its text shows part of it while it is not being typed in.
QString fieldCutOf(QQuickItem* field)
{
    const bool oneLine = field->inherits("QQuickTextInput") || field->property("wrapMode").toInt() == 0;
    if (!oneLine || field->hasActiveFocus() || field->property("text").toString().isEmpty()) return {};
    const qreal drawn = field->property("contentWidth").toReal();
    if (drawn <= field->width() + kSlack) return {};
    return QStringLiteral("runs past its field (%1 drawn in %2)").arg(drawn).arg(field->width());
}

// Why the text cannot be read whole on its own, or an empty string.
QString cutOf(QQuickItem* text, const QRectF& glyphs)
{
    if (text->property("truncated").toBool()) return QStringLiteral("is cut (ellipsis or line limit)");
    if (runsPast(glyphs, QRectF(0, 0, text->width(), text->height()), true)) {
        return QStringLiteral("runs past its box (%1x%2 drawn in %3x%4)")
            .arg(glyphs.width())
            .arg(glyphs.height())
            .arg(text->width())
            .arg(text->height());
    }
    return {};
}

void collect(QQuickItem* item, QQuickItem* root, QStringList& faults, QList<ShownText>& shown)
{
    if (!item->isVisible() || item->opacity() <= 0) return;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        if (const QString cut = fieldCutOf(item); !cut.isEmpty())
            faults << quoted(item->property("text").toString()) + QLatin1Char(' ') + cut;
    }
    const QString text = item->inherits("QQuickText") ? item->property("text").toString() : QString();
    if (!text.trimmed().isEmpty()) {
        const QRectF glyphs = item->boundingRect();
        if (const QString cut = cutOf(item, glyphs); !cut.isEmpty()) faults << quoted(text) + QLatin1Char(' ') + cut;
        // A layout narrower than what it holds places it past its own edge, over what is beside it
        // (a button's border, say), whether or not anything clips there.
        QQuickItem* parent = item->parentItem();
        if (parent && parent->inherits("QQuickLayout")
            && runsPast(item->mapRectToItem(parent, glyphs), QRectF(0, 0, parent->width(), parent->height()), false))
            faults << quoted(text)
                    + QStringLiteral(" runs past its layout (%1 wide, %2 given)")
                          .arg(glyphs.width())
                          .arg(parent->width());
        const QRectF drawn = item->mapRectToItem(root, glyphs);
        QRectF visible = drawn;
        for (QQuickItem* a = item->parentItem(); a && a != root->parentItem(); a = a->parentItem()) {
            if (!a->clip()) continue;
            const QRectF box = a->mapRectToItem(root, QRectF(0, 0, a->width(), a->height()));
            // A view that scrolls hides what is out of view on purpose, along its scrolling.
            const bool flickable = a->inherits("QQuickFlickable");
            const bool scrollsAcross = flickable && a->property("contentWidth").toReal() > a->width() + kSlack;
            if (!scrollsAcross && runsPast(drawn, box, !flickable))
                faults << quoted(text) + QStringLiteral(" is cut off by ") + nameOf(a);
            visible = visible.intersected(box);
        }
        if (!visible.isEmpty()) shown.append({text, visible});
    }
    for (QQuickItem* child : item->childItems()) collect(child, root, faults, shown);
}

} // namespace

QStringList unreadableTexts(QQuickItem* root)
{
    QStringList faults;
    QList<ShownText> shown;
    if (root) collect(root, root, faults, shown);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRectF both = shown[i].visible.intersected(shown[j].visible);
            if (both.width() > kSlack && both.height() > kSlack)
                faults << quoted(shown[i].text) + QStringLiteral(" overlaps ") + quoted(shown[j].text);
        }
    }
    return faults;
}

} // namespace parlavox::testing
