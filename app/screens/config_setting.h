#pragma once

#include "app/application/app_config.h"
#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/core/settings_enums.h"

#include <QString>

#include <type_traits>

namespace parlavox::screens {

// One setting of the stored configuration as a view shows and changes it.

// The loaded record's value, or a new record's while none is loaded.
template<typename Field>
Field configValue(const application::AppState& state, Field application::AppConfig::*field)
{
    const std::optional<application::AppConfig> config = state.appConfig().value();
    return config ? (*config).*field : application::AppConfig::defaults().*field;
}

// Starts saving `save(value)` for the value of E that a control names (a choice's value in
// QML) without waiting; a failure is logged with `what`. A name that is not one of E's values
// saves nothing.
template<typename E, typename Save>
void saveNamedSetting(const QString& name, Save save, QString what)
{
    if (const std::optional<E> value = core::parseEnum<E>(name)) core::startDetached(save(*value), std::move(what));
}

// Starts rewriting one field of the stored record without waiting.
template<typename Field>
void saveConfigField(application::AppController& app, Field application::AppConfig::*field,
                     std::type_identity_t<Field> value, QString what)
{
    core::startDetached(app.setConfigField(field, std::move(value)), std::move(what));
}

} // namespace parlavox::screens
