/*
 * Holds the selected section and creates the state of each section, handing all of them the same
 * services. Two signals drive the readers: one for the selection and its titles, the other for the
 * rail and the interface size. A language change raises both, since titles and rail labels are
 * translated when read. Dialogs opened by the general and transcription sections share one list,
 * which is closed on request and again on destruction. Start-up work is kept out of the
 * constructor and runs once.
 */
#include "app/screens/settings/settings_sections_view_state.h"

#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/settings_controller.h"

#include <QQmlEngine>

#include <cmath>

namespace parlavox::screens {

// The general and transcription sections receive a reference to dialogs_, so it must stay declared
// before them. Each section is parented to this object, which deletes it.
SettingsSectionsViewState::SettingsSectionsViewState(SettingsServices services, SettingsSection initialSection,
                                                     std::function<void()> close, QObject* parent)
    : QObject(parent), services_(std::move(services)), section_(initialSection), close_(std::move(close)),
      general_(new GeneralSectionState(services_, dialogs_, this)),
      dictation_(new DictationSectionState(services_, this)), overlay_(new OverlaySectionState(services_, this)),
      formatting_(new FormattingSectionState(services_, this)),
      transcription_(new TranscriptionSectionState(services_, dialogs_, this)),
      about_(new AboutSectionState(services_, this))
{
    connect(&services_.state, &application::AppState::appConfigChanged, this, &SettingsSectionsViewState::changed);
    // The rail's badges.
    connect(transcription_->cardList(), &ModelCardList::summaryChanged, this, &SettingsSectionsViewState::changed);
    // Badges are pulled from the card lists when railEntries is read, so a new summary has to
    // announce the rail as changed.
    connect(formatting_->cardList(), &ModelCardList::summaryChanged, this, &SettingsSectionsViewState::changed);
    if (services_.engine) {
        kit::Translator* translator = kit::Translator::forEngine(services_.engine);
        connect(translator, &kit::Translator::localeChanged, this, &SettingsSectionsViewState::changed);
        // The title and subtitle are notified by sectionChanged alone; without this connection
        // they would keep the old language until another section is selected.
        connect(translator, &kit::Translator::localeChanged, this, &SettingsSectionsViewState::sectionChanged);
    }
}

SettingsSectionsViewState::~SettingsSectionsViewState()
{
    dialogs_.closeAll();
}

void SettingsSectionsViewState::closeDialogs()
{
    dialogs_.closeAll();
}

void SettingsSectionsViewState::initState()
{
    // A repeated start must not launch a second measurement or follow the hot key twice.
    if (started_) return;
    started_ = true;
    core::startDetached(services_.models.refreshModelStorage(), QStringLiteral("Measuring the models folder"));
    // Opening directly on dictation bypasses selectSection, which does this probe for later
    // selections.
    if (section_ == SettingsSection::dictation) dictation_->refreshAccessibility();
    general_->followHotkeyStatus();
}

QString SettingsSectionsViewState::tr(const QString& key) const
{
    return services_.engine ? kit::translateKey(services_.engine, key) : key;
}

// The list is rebuilt on each read in the order of kSettingsSections. Sections without a card list
// keep an empty badge, so each entry has the same three keys.
QVariantList SettingsSectionsViewState::railEntries() const
{
    QVariantList entries;
    for (SettingsSection s : kSettingsSections) {
        const QString name = settingsSectionName(s);
        QString badge;
        if (s == SettingsSection::transcription) badge = transcription_->cardList()->badge();
        if (s == SettingsSection::formatting) badge = formatting_->cardList()->badge();
        entries << QVariantMap{{QStringLiteral("section"), name},
                               {QStringLiteral("label"), tr(QStringLiteral("settingsSection_") + name)},
                               {QStringLiteral("badge"), badge}};
    }
    return entries;
}

QString SettingsSectionsViewState::sectionTitle() const
{
    return tr(QStringLiteral("settingsSection_") + section());
}

QString SettingsSectionsViewState::sectionSubtitle() const
{
    return tr(QStringLiteral("settingsSectionSubtitle_") + section());
}

QStringList SettingsSectionsViewState::interfaceSizes() const
{
    return {QStringLiteral("compact"), QStringLiteral("standard"), QStringLiteral("large")};
}

QString SettingsSectionsViewState::interfaceSize() const
{
    return core::enumName(services_.state.interfaceSize());
}

double SettingsSectionsViewState::interfaceScale() const
{
    return core::interfaceScale(services_.state.interfaceSize());
}

// A size that doesn't parse is shown as it came. Rounding matters because the product may fall
// just under a whole number: a scale of 1.15 times 100 is 114.99999999999999 in a double, which
// lround turns into 115 and truncation would turn into 114.
QString SettingsSectionsViewState::interfaceSizeLabel(const QString& size) const
{
    const auto value = core::parseEnum<core::InterfaceSize>(size);
    if (!value) return size;
    return QString::number(std::lround(core::interfaceScale(*value) * 100)) + QStringLiteral(" %");
}

void SettingsSectionsViewState::selectSection(const QString& name)
{
    const auto section = parseSettingsSection(name);
    // An unknown name leaves the selection alone and emits nothing. Selecting the current section
    // again does go through, with a new probe and signal.
    if (!section) return;
    section_ = *section;
    if (section_ == SettingsSection::dictation) dictation_->refreshAccessibility();
    emit sectionChanged();
}

void SettingsSectionsViewState::close()
{
    // The queued call holds its own copy of the callback. With this object as its context, the
    // call is dropped if the object is destroyed first.
    if (!close_) return;
    // After the current frame: the pressed button is not destroyed under its own handler.
    QMetaObject::invokeMethod(
        this, [close = close_] { close(); }, Qt::QueuedConnection);
}

// Text that names no size is ignored. Nothing is emitted here: the size and scale are read again
// when the application state reports a configuration change.
void SettingsSectionsViewState::setInterfaceSize(const QString& size)
{
    if (const auto v = core::parseEnum<core::InterfaceSize>(size))
        core::startDetached(services_.settings.setInterfaceSize(*v), QStringLiteral("Saving the interface size"));
}

} // namespace parlavox::screens
