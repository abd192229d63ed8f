/*
 * Checks that a controller's reactions and subscriptions run while it is installed and stop when
 * it is disposed. Watcher registers both kinds, and all of them write to one log, so the log's
 * order shows the order of the calls. The log is cleared between phases to keep each expectation
 * separate.
 */
#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/models/model_catalogue.h"

#include <gtest/gtest.h>

using namespace parlavox::application;
using namespace parlavox::core;
using parlavox::models::LoadModelStatus;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void event();
};

class Watcher : public ReactiveController {
public:
    // Reactions and subscriptions are registered in mixed order, so disposal by kind can be told
    // from disposal by age.
    Watcher(AppState& state, Emitter& emitter, QStringList& log)
    {
        observe(state.loadModelStatusBindable(), [&log] { log << QStringLiteral("status"); });
        reaction([&state] { return state.isReadyToTranscribe(); },
                 [&log](bool ready) { log << (ready ? QStringLiteral("ready") : QStringLiteral("not ready")); });
        addSubscription(QObject::connect(&emitter, &Emitter::event, [&log] { log << QStringLiteral("event"); }));
        addReactionDisposer([&log] { log << QStringLiteral("dispose reaction 3"); });
        addSubscription(Subscription([&log] { log << QStringLiteral("cancel subscription 2"); }));
    }
};

} // namespace

TEST(ReactiveControllerTest, DisposeStopsReactionsThenSubscriptionsInOrder)
{
    AppState state;
    Emitter emitter;
    QStringList log;
    Watcher watcher(state, emitter, log);

    state.setSelectedModel(parlavox::models::ModelCatalogue::defaultTranscriptionModel());
    state.setLoadModelStatus(LoadModelStatus::ready);
    emit emitter.event();
    // Choosing the model logs nothing, since readiness stays false until the status changes too.
    // That change then logs the status first and readiness after it.
    EXPECT_EQ(log, (QStringList{"status", "ready", "event"}));

    log.clear();
    watcher.dispose();
    EXPECT_EQ(log, (QStringList{"dispose reaction 3", "cancel subscription 2"}));

    log.clear();
    // With live reactions this would log "status" and "not ready". The second dispose must not run
    // the disposers again either.
    state.setLoadModelStatus(LoadModelStatus::idle);
    emit emitter.event();
    watcher.dispose();
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
}

TEST(ReactiveControllerTest, DisposeWithNothingInstalledIsHarmlessAndLeavesItUsable)
{
    struct Late : ReactiveController {
        void install(int& disposed) { addReactionDisposer([&disposed] { ++disposed; }); }
    } controller;
    EXPECT_NO_THROW(controller.dispose());
    EXPECT_NO_THROW(controller.dispose());
    EXPECT_NO_THROW(controller.cancelSubscriptions());
    // A reaction installed afterwards is still released, once.
    int disposed = 0;
    controller.install(disposed);
    controller.dispose();
    controller.dispose();
    // The first dispose after the installation uses the disposer up, so the second finds nothing
    // to run.
    EXPECT_EQ(disposed, 1);
}

#include "reactive_controller_test.moc"
