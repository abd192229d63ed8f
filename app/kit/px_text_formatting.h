#pragma once

#include "px_enums.h"

#include <QObject>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// One rule a text field applies to every edit the user makes: given the text before and after
// the edit, the text the field keeps.
class PxInputFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use one of the formatter kinds.")
public:
    using QObject::QObject;
    virtual QString format(const QString& oldText, const QString& newText) const = 0;
};

// Keeps at most maxLength characters: an edit past the limit is cut to it, and an edit of a
// field already at the limit is refused.
class PxLengthLimitingFormatter : public PxInputFormatter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int maxLength MEMBER maxLength_ NOTIFY maxLengthChanged)
public:
    using PxInputFormatter::PxInputFormatter;
    QString format(const QString& oldText, const QString& newText) const override;
Q_SIGNALS:
    void maxLengthChanged();

private:
    int maxLength_ = -1; // negative: no limit
};

// Keeps only the characters matching the pattern (allow) or removes them (deny).
class PxFilteringFormatter : public PxInputFormatter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY changed)
    Q_PROPERTY(bool allow MEMBER allow_ NOTIFY changed)
public:
    using PxInputFormatter::PxInputFormatter;
    QString format(const QString& oldText, const QString& newText) const override;
    QString pattern() const { return pattern_.pattern(); }
    void setPattern(const QString& pattern);
Q_SIGNALS:
    void changed();

private:
    QRegularExpression pattern_;
    bool allow_ = true;
};

// Upper-cases the characters an edit inserted where the mode asks for it: every one
// (characters), at the start of a word (words) or at the start of a sentence (sentences:
// the start of the text, or after ".", "!" or "?" and white space).
QString capitalizeEdit(const QString& oldText, const QString& newText, PxTextCapitalization mode);

// The text a field keeps after a user edit: the capitalisation first (as a keyboard would
// type it), then each formatter in order.
QString formatEdit(const QString& oldText, const QString& newText, PxTextCapitalization mode,
                   const QList<PxInputFormatter*>& formatters);

// The input-method hints of a field: suggestions on, one or several lines, and the
// capitalisation mode.
Qt::InputMethodHints textInputHints(bool singleLine, PxTextCapitalization mode);

// Scrolls the nearest flickable holding `item` (a Flickable or a list) by the least that
// brings `rect`, in the item's coordinates, into its view. A flickable does not follow the
// cursor of a field inside it by itself.
void revealInFlickable(QQuickItem* item, const QRectF& rect);

// The same for QML.
class PxTextFormatting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // formatters: a QML list of PxInputFormatter.
    Q_INVOKABLE QString formatEdit(const QString& oldText, const QString& newText, int capitalization,
                                   const QVariant& formatters) const;
    Q_INVOKABLE int inputHints(bool singleLine, int capitalization) const;
    Q_INVOKABLE void reveal(QQuickItem* item, const QRectF& rect) const { revealInFlickable(item, rect); }
};

} // namespace parlavox::kit
