#pragma once

#include "app/screens/dashboard/editor_tab_mode.h"
#include "app/screens/dashboard/take_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace parlavox::screens {

class DashboardEditorController;

// The report editor pane's state, one per pane: what its header, note editor, drop zone and
// take list show (texts translated here), and the title and note fields, which are refilled
// only when another report is selected or a new layout of the same report arrives, so typing
// is never reset by a rebuild. Edits name the report they were typed for.
class ReportEditorPaneState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(parlavox::screens::DashboardEditorController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(parlavox::screens::TakeListModel* takes READ takes NOTIFY controllerChanged)
    Q_PROPERTY(int dictatedTab READ dictatedTab CONSTANT)
    Q_PROPERTY(int noteTab READ noteTab CONSTANT)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY viewChanged)
    Q_PROPERTY(bool showsNote READ showsNote NOTIFY viewChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY viewChanged)
    Q_PROPERTY(bool noteBusy READ noteBusy NOTIFY viewChanged)
    Q_PROPERTY(bool dictatedBusy READ dictatedBusy NOTIFY viewChanged)
    Q_PROPERTY(bool showsWriteNote READ showsWriteNote NOTIFY viewChanged)
    Q_PROPERTY(bool canWriteNote READ canWriteNote NOTIFY viewChanged)
    Q_PROPERTY(bool acceptsDrops READ acceptsDrops NOTIFY viewChanged)
    Q_PROPERTY(QString metaText READ metaText NOTIFY viewChanged)
    Q_PROPERTY(QString mixedEngineText READ mixedEngineText NOTIFY viewChanged)
    Q_PROPERTY(QString formattingModeLabel READ formattingModeLabel NOTIFY viewChanged)
    Q_PROPERTY(QString writeNoteHint READ writeNoteHint NOTIFY viewChanged)
    Q_PROPERTY(QString copyHint READ copyHint NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap text READ texts NOTIFY viewChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY titleRefill)
    Q_PROPERTY(QString noteText READ noteText NOTIFY noteRefill)

public:
    explicit ReportEditorPaneState(QObject* parent = nullptr);
    ~ReportEditorPaneState() override;

    DashboardEditorController* controller() const { return controller_; }
    void setController(DashboardEditorController* controller);
    TakeListModel* takes() const { return takes_; }

    int dictatedTab() const { return int(DocumentTab::dictated); }
    int noteTab() const { return int(DocumentTab::note); }
    bool hasReport() const;
    bool showsNote() const;
    int selectedTab() const;
    bool noteBusy() const;
    bool dictatedBusy() const;
    bool showsWriteNote() const;
    bool canWriteNote() const;
    bool acceptsDrops() const;
    QString metaText() const;
    QString mixedEngineText() const;
    int mixedEngineCount() const;
    QString formattingModeLabel() const;
    QString writeNoteHint() const;
    QString copyHint() const;
    // The fixed texts of the pane by key, in the interface language.
    QVariantMap texts() const;
    QString titleText() const { return titleText_; }
    QString noteText() const { return noteText_; }

    // The one call of each handler of the pane.
    Q_INVOKABLE void rename(const QString& title);
    Q_INVOKABLE void editNote(const QString& text);
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void writeNote();
    Q_INVOKABLE void retranscribeAll();
    // Dropped files: the audio ones are imported in order, the others named in one notice.
    Q_INVOKABLE void dropFiles(const QList<QUrl>& urls);
    Q_INVOKABLE bool canDrop(const QList<QUrl>& urls) const;

    // Refills the fields when the selection or the report's layout changed.
    void synchronizeFields();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void controllerChanged();
    void viewChanged();
    void titleRefill(const QString& text);
    void noteRefill(const QString& text);

private:
    QString language() const;
    QString tr(const QString& key, const QVariantMap& named = {}) const;
    void onStoresChanged();

    QPointer<DashboardEditorController> controller_;
    TakeListModel* takes_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    std::optional<QString> titleReportId_;
    std::optional<QString> noteReportId_;
    int noteRevision_ = -1;
    QString titleText_;
    QString noteText_;
};

} // namespace parlavox::screens
