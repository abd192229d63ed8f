/*
 * Holds what one row displays and the text of its editable field, and passes user actions to the
 * controller under the take's id. New data comes in through update(), which emits changed() and,
 * when the text must be replaced, refill(). Typed text goes out through edit().
 */
#include "app/screens/dashboard/take_row.h"

#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"

namespace parlavox::screens {

QString toString(TakeRowData::Kind kind)
{
    switch (kind) {
    case TakeRowData::take: return QStringLiteral("_Kind.take");
    case TakeRowData::transcribing: return QStringLiteral("_Kind.transcribing");
    case TakeRowData::queued: return QStringLiteral("_Kind.queued");
    }
    return {};
}

TakeRow::TakeRow(QString key, DashboardEditorController* controller, QObject* parent)
    : QObject(parent), key_(std::move(key)), controller_(controller)
{}

void TakeRow::update(const TakeRowData& data, const QString& displayedText, int revision)
{
    // The first update always refills; later ones leave the typed text alone unless the revision
    // or the raw choice differs.
    const bool refilling = !hasField_ || revision != fieldRevision_ || data.showRaw != fieldRaw_;
    if (!(data == data_)) {
        data_ = data;
        emit changed();
    }
    if (!refilling) return;
    hasField_ = true;
    fieldRevision_ = revision;
    fieldRaw_ = data.showRaw;
    // The field state must be set before refill() is emitted: the field's own change then comes
    // back to edit() with this same text and is ignored.
    diverged_ = false;
    fieldText_ = displayedText;
    emit refill(fieldText_);
}

void TakeRow::edit(const QString& text)
{
    // After a first edit the comparison no longer applies, so typing "abcd" and then going back to
    // "abc" still reaches the take.
    if (!diverged_ && text == fieldText_) return;
    diverged_ = true;
    if (!controller_ || data_.kind != TakeRowData::take) return;
    controller_->editTakeText(data_.takeId, text);
    emit edited();
}

void TakeRow::togglePlay()
{
    if (!controller_ || !data_.audioAvailable) return;
    core::startDetached(controller_->togglePlayback(data_.takeId), QStringLiteral("Playing a take"));
}

void TakeRow::seek(double fraction)
{
    if (!controller_) return;
    core::startDetached(controller_->seekTake(data_.takeId, fraction), QStringLiteral("Seeking in a take"));
}

void TakeRow::toggleRaw()
{
    if (!controller_) return;
    controller_->setRawTake(data_.takeId, !data_.showRaw);
}

} // namespace parlavox::screens

namespace parlavox::screens {

void TakeRow::retranscribe()
{
    if (!controller_ || !data_.audioAvailable) return;
    controller_->retranscribeTake(data_.takeId, kit::currentLanguageCode(this));
}

} // namespace parlavox::screens
