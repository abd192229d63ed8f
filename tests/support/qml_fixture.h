#pragma once

#include "app/kit/px_theme.h"
#include "support/async.h"

#include <QDir>
#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

// A QML engine with the App's QML modules, a window to show items in, and a guard that fails
// the test on any QML warning (engine warnings and messages from QML files or categories).
// Screen tests set `imports_` (for example to add "import Parlavox.Screens") before load().
class QmlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        warnings().clear();
        previous_ = qInstallMessageHandler(&QmlFixture::handler);
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine_->setOutputWarningsToStandardError(false);
        QObject::connect(engine_.get(), &QQmlEngine::warnings, [](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) warnings() << e.toString();
        });
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(640, 480);
    }

    void TearDown() override
    {
        items_.clear();
        window_.reset();
        engine_.reset();
        qInstallMessageHandler(previous_);
        for (const QString& w : warnings()) ADD_FAILURE() << "QML warning: " << w.toStdString();
    }

    // Builds `source` (imports added) in the window's content item.
    QQuickItem* load(const QString& source)
    {
        QQmlComponent component(engine_.get());
        component.setData((imports_ + source).toUtf8(), QUrl(QStringLiteral("file:///test.qml")));
        QObject* object = component.create();
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(object);
        item->setParentItem(window_->contentItem());
        items_.emplace_back(item);
        return item;
    }

    // Shows the window and waits until it is on screen with its content at its size.
    void show()
    {
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        waitForContentSize();
    }

    // Resizes the window and, when it is shown, waits until its content follows (a hidden
    // window's content follows only once it is shown).
    void resizeWindow(int width, int height)
    {
        window_->resize(width, height);
        if (window_->isVisible()) waitForContentSize();
    }

    void waitForContentSize()
    {
        const QSize size = window_->size();
        EXPECT_TRUE(parlavox::testing::waitUntil([&] {
            return window_->contentItem()->width() == size.width() && window_->contentItem()->height() == size.height();
        }));
        QCoreApplication::processEvents();
    }

    // Writes the window as build/gallery/screens/<name>.png for people to look at, once no
    // colour or position is half-way through a transition.
    void saveToGallery(const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(parlavox::testing::waitUntil([&] { return transitionsEnded(window_->contentItem()); }))
            << name.toStdString();
        const QString folder = QStringLiteral(PARLAVOX_GALLERY_DIR "/screens");
        QDir().mkpath(folder);
        const QImage image = window_->grabWindow();
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    }

    parlavox::kit::PxTheme& theme() { return *parlavox::kit::PxTheme::forEngine(engine_.get()); }

    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }

    QString imports_ = QStringLiteral("import QtQuick\nimport Parlavox.Kit\n");
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::vector<std::unique_ptr<QQuickItem>> items_;

private:
    // Every Behavior under `item` holds the value it moves to.
    static bool transitionsEnded(QQuickItem* item)
    {
        for (QObject* child : item->children()) {
            if (!child->inherits("QQuickBehavior")) continue;
            const QVariant target = child->property("targetValue");
            const auto property = child->property("targetProperty").value<QQmlProperty>();
            if (!target.isValid() || !property.isValid()) continue;
            const QVariant now = property.read();
            // Colours as drawn: the same colour may be held in another colour model.
            const bool reached = target.metaType() == QMetaType::fromType<QColor>()
                ? now.value<QColor>().rgba() == target.value<QColor>().rgba()
                : now == target;
            if (!reached) return false;
        }
        for (QQuickItem* child : item->childItems()) {
            if (!transitionsEnded(child)) return false;
        }
        return true;
    }

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        const QString file = QString::fromLatin1(context.file ? context.file : "");
        // Qt's own component warnings ("QQmlComponent: Component is not ready") carry no category.
        const bool fromQml = file.endsWith(QLatin1String(".qml")) || message.contains(QLatin1String(".qml:"))
            || message.startsWith(QLatin1String("QQmlComponent:")) || category == QLatin1String("qml")
            || category == QLatin1String("js") || category.startsWith(QLatin1String("qt.qml"))
            || category.startsWith(QLatin1String("qt.quick")) || category == QLatin1String("parlavox.kit")
            || category == QLatin1String("parlavox.screens");
        if (type >= QtWarningMsg && fromQml) warnings() << message;
        if (previous_) previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};
