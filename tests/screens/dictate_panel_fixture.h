/*
 * Loads the dictate panel's QML in a window over an editor controller, for tests that work with
 * its panel state. SetUp publishes the controller, which load() needs before it creates the panel
 * and returns its state. modelReady() sets the state the controller reads as if a model had been
 * loaded.
 */
#pragma once

#include "screens/dashboard_editor_fixture.h"

#include "app/screens/dashboard/dictate_panel_state.h"

#include "support/qml_fixture.h"

#include <QQmlContext>

namespace parlavox::screens {

// The first item under `root` whose text is `text`.
inline QQuickItem* itemWithText(QQuickItem* root, const QString& text)
{
    // Searches depth first, starting with `root` itself. An item without a text property reads as
    // empty, so an empty `text` matches it.
    if (root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = itemWithText(child, text)) return found;
    }
    return nullptr;
}

// The dictate panel (the real QML) over the editor fixture's controller.
class DictatePanelFixture : public QmlFixture {
protected:
    void SetUp() override
    {
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        engine_->rootContext()->setContextProperty(QStringLiteral("testController"), &f.editor);
    }

    // Hides the base class's load(), hence the qualified call. Returns null after recording a
    // failure.
    DictatePanelState* load(int width, int height)
    {
        QQuickItem* root = QmlFixture::load(QStringLiteral(R"(
Rectangle {
    color: PxTheme.color["surface.window"]
    DictatePanel {
        objectName: "panel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        controller: testController
    }
})"));
        if (!root) {
            ADD_FAILURE() << "the panel did not load";
            return nullptr;
        }
        root->setSize(QSizeF(width, height));
        show();
        resizeWindow(width, height);
        return root->findChild<QQuickItem*>(u"panel"_qs)->property("panelState").value<DictatePanelState*>();
    }

    // A selected model, ready, with the live preview on or off.
    void modelReady(bool live)
    {
        // Starts from defaults, so earlier configuration changes are lost.
        application::AppConfig config;
        config.enableLiveTranscription = live;
        models::ModelDescriptor model;
        model.id = u"large-v3-turbo-q8"_qs;
        f.state.setAppConfig(f.state.appConfig().loaded(config));
        f.state.setSelectedModel(model);
        f.state.setLoadModelStatus(models::LoadModelStatus::ready);
    }

    testing::DashboardEditorFixture f;
};

} // namespace parlavox::screens
