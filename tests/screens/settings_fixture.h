#pragma once

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/app_notices.h"
#include "app/core/preferences_store.h"
#include "app/models/model_manager.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/settings_controller.h"

#include "support/app_controller_parts.h"
#include "support/async.h"
#include "support/range_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace parlavox::testing {

inline void writeTestFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// The settings' controllers over the real configuration repository (QSettings in the test
// program's private home) and a real model manager whose catalogue lives on a loopback HTTP
// server: two transcription models and two instruct models, nothing installed.
class SettingsControllers {
public:
    static QByteArray contentOf(const QString& id)
    {
        return (id + QStringLiteral(" model bytes ")).toUtf8().repeated(4096);
    }

    using Models = QList<std::pair<QString, models::ModelKind>>;

    // `extra` models follow the four (for example one under a real catalogue id, which the
    // store's defaults name).
    explicit SettingsControllers(const Models& extra = {})
    {
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        Models all{{QStringLiteral("ta"), models::ModelKind::transcription},
                   {QStringLiteral("tb"), models::ModelKind::transcription},
                   {QStringLiteral("ia"), models::ModelKind::instruct},
                   {QStringLiteral("ib"), models::ModelKind::instruct}};
        all << extra;
        for (const auto& [id, kind] : all) catalogue << model(id, kind);
        repository = std::make_unique<application::PrefsAppConfigRepository>(preferences);
        // A download held stalled while a test looks at its card lasts as long as the test needs.
        parts = std::make_unique<AppControllerParts>(state, *repository, notices, catalogue, nullptr,
                                                     std::chrono::minutes(10));
        await(parts->controller->start());
        settings = std::make_unique<screens::SettingsController>(*parts->controller);
        models = makeModelsView();
    }
    ~SettingsControllers() { parts->controller->dispose(); }

    std::unique_ptr<screens::ModelsViewController> makeModelsView()
    {
        // Activation only selects here: loading a speech engine is not what these tests are about.
        return std::make_unique<screens::ModelsViewController>(state, *parts->controller, *parts->modelManager,
                                                               [this](models::ModelDescriptor d) -> QCoro::Task<bool> {
                                                                   state.setSelectedModel(d);
                                                                   co_return true;
                                                               });
    }

    models::ModelDescriptor model(const QString& id, models::ModelKind kind)
    {
        const QByteArray body = contentOf(id);
        models::ModelDescriptor d;
        d.kind = kind;
        d.engine = kind == models::ModelKind::instruct ? models::ModelEngine::llamaCpp
                                                       : models::ModelEngine::whisperCpp;
        d.id = id;
        d.fileName = id + QStringLiteral(".bin");
        d.primaryUrl = server.url("/" + id.toLatin1());
        d.mirrorUrl = server.url("/mirror/" + id.toLatin1());
        d.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        d.sizeBytes = body.size();
        server.setRoute("/" + id.toLatin1(), {.body = body});
        return d;
    }
    const models::ModelDescriptor& byId(const QString& id) const
    {
        for (const auto& d : catalogue) {
            if (d.id == id) return d;
        }
        throw std::logic_error("no such test model");
    }

    // The record as stored, read through a fresh repository.
    application::AppConfig stored()
    {
        core::PreferencesStore fresh;
        application::PrefsAppConfigRepository reader(fresh);
        return await(reader.load());
    }
    models::ModelAvailability availabilityOf(const QString& id) const
    {
        return state.modelStateOf(byId(id)).value_or(models::ModelState::initial(byId(id))).availability();
    }

    qint64 transferredOf(const QString& id) const
    {
        const auto s = state.modelStateOf(byId(id));
        return s ? s->downloadedBytes() : 0;
    }

    RangeHttpServer server;
    QList<models::ModelDescriptor> catalogue;
    core::PreferencesStore preferences;
    application::AppState state;
    core::AppNotices notices;
    std::unique_ptr<application::PrefsAppConfigRepository> repository;
    std::unique_ptr<AppControllerParts> parts;
    std::unique_ptr<screens::SettingsController> settings;
    std::unique_ptr<screens::ModelsViewController> models;
};

} // namespace parlavox::testing
