#pragma once

#include <QObject>
#include <QProperty>
#include <QString>

namespace parlavox::screens {

// The tabs of the models view; also accepted as the argument of the settings route.
enum class ModelsTab { transcription, formatting, storage };
QString modelsTabName(ModelsTab tab);

// The observable store of the models view: the measured size of the models folder and the
// guard against two measurements at once.
class ModelsViewStateImpl : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        qint64 downloadedBytes READ downloadedBytes NOTIFY downloadedBytesChanged BINDABLE bindableDownloadedBytes)
    Q_PROPERTY(bool isMeasuringStorage READ isMeasuringStorage NOTIFY isMeasuringStorageChanged)
    Q_PROPERTY(bool hasDownloadedModels READ hasDownloadedModels NOTIFY downloadedBytesChanged)

public:
    using QObject::QObject;

    ModelsTab tab() const { return tab_.value(); }
    qint64 downloadedBytes() const { return downloadedBytes_.value(); }
    QBindable<qint64> bindableDownloadedBytes() { return &downloadedBytes_; }
    bool isMeasuringStorage() const { return isMeasuringStorage_.value(); }
    bool hasDownloadedModels() const { return downloadedBytes() > 0; }

    void setDownloadedBytes(qint64 bytes) { downloadedBytes_.setValue(bytes); }
    void setMeasuringStorage(bool measuring) { isMeasuringStorage_.setValue(measuring); }

    // "tab: ", "downloadedBytes: ", "isMeasuringStorage: ", "hasDownloadedModels: ", one a line.
    QString toString() const;

signals:
    void tabChanged();
    void downloadedBytesChanged();
    void isMeasuringStorageChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(ModelsViewStateImpl, ModelsTab, tab_, ModelsTab::transcription,
                                         &ModelsViewStateImpl::tabChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(ModelsViewStateImpl, qint64, downloadedBytes_, 0,
                                         &ModelsViewStateImpl::downloadedBytesChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(ModelsViewStateImpl, bool, isMeasuringStorage_, false,
                                         &ModelsViewStateImpl::isMeasuringStorageChanged)
};

} // namespace parlavox::screens
