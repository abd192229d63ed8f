#pragma once

#include "support/async.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace parlavox::testing {

// The first item named `name` under `root` (depth first), or nullptr.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

// The first visible item named `name` under `root` (depth first), or nullptr.
inline QQuickItem* findVisibleItem(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisibleItem(child, name)) return found;
    }
    return nullptr;
}

// The opacity an item is drawn with: its own times every ancestor's.
inline double effectiveOpacity(QQuickItem* item)
{
    double opacity = 1.0;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

// Drives the items of a shown window as a person would: finds them by name, scrolls them into
// view and clicks them with QTest mouse events, once the window has drawn what changed.
class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* window) : window_(window) {}

    // A visible item of the window by name, dialogs and popovers included, or nullptr.
    QQuickItem* find(const QString& name) const
    {
        QQuickItem* top = window_->contentItem()->parentItem() ? window_->contentItem()->parentItem()
                                                               : window_->contentItem();
        return findVisibleItem(top, name);
    }

    // Waits until the named item is shown, laid out, enabled and fully faded in; fails the
    // test when it never is.
    QQuickItem* waitFor(const QString& name, int timeoutMs = 10000)
    {
        QQuickItem* found = nullptr;
        waitUntil(
            [&] {
                found = find(name);
                return found && found->width() > 0 && found->isEnabled() && effectiveOpacity(found) >= 1.0;
            },
            timeoutMs);
        if (!found) ADD_FAILURE() << "no " << name.toStdString();
        return found;
    }

    QQuickItem* item(const QString& name)
    {
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = findItem(window_->contentItem(), name)) != nullptr; }, 5000);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // Lets the window lay out and draw what changed (a frame is rendered).
    void settle()
    {
        QCoreApplication::processEvents();
        bool drawn = false;
        const auto connection = QObject::connect(window_, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        window_->update();
        EXPECT_TRUE(waitUntil([&] { return drawn; }, 5000));
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
    }

    // Scrolls the flickable that holds the item until the item is in view.
    void reveal(QQuickItem* target)
    {
        for (QQuickItem* i = target->parentItem(); i; i = i->parentItem()) {
            if (!i->inherits("QQuickFlickable")) continue;
            auto* content = i->property("contentItem").value<QQuickItem*>();
            if (!content) return;
            const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
            const qreal top = i->property("contentY").toReal();
            if (y < top || y + target->height() > top + i->height()) {
                const qreal maxY = std::max<qreal>(0, i->property("contentHeight").toReal() - i->height());
                i->setProperty("contentY", std::clamp<qreal>(y - 20, 0, maxY));
                settle();
            }
            return;
        }
    }

    void click(QQuickItem* target, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(target);
        settle();
        reveal(target);
        const QPointF local = at.x() < 0 ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(window_, button, {}, target->mapToScene(local).toPoint());
        QCoreApplication::processEvents();
    }
    void click(const QString& name) { click(item(name)); }
    // Waits until the named item shows (waitFor), then clicks it.
    void clickShown(const QString& name) { click(waitFor(name)); }

    // Clicks the segment of a choice group for `value`.
    void chooseSegment(const QString& group, const QString& value)
    {
        QQuickItem* g = item(group);
        ASSERT_TRUE(g);
        settle();
        for (QQuickItem* child : g->childItems()) {
            if (child->property("modelData").toString() == value) {
                click(child);
                return;
            }
        }
        FAIL() << "no segment " << value.toStdString();
    }

    // Waits until the named item of a dialog is fully shown (its fade-in ended).
    void waitShown(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target);
        EXPECT_TRUE(waitUntil([&] {
            qreal opacity = 1;
            for (QQuickItem* i = target; i; i = i->parentItem()) opacity *= i->opacity();
            return opacity >= 1.0;
        }));
    }

    QString textOf(const QString& name)
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }

private:
    QQuickWindow* window_;
};

} // namespace parlavox::testing
