#pragma once

#include <QCoroTask>

#include <functional>

namespace parlavox::storage {
class DatabaseProvider;
class ReportService;
} // namespace parlavox::storage

namespace parlavox::application {

// Before the main window goes while the data is kept: edits that could not be saved are
// written once more, the keychain asked again when the database could not be opened. When some
// still fail, the user is told how many before anything is lost, and chooses between another
// try and closing without them; closing the question keeps the window and the edits.
class UnsavedEditsAtClose {
public:
    enum class Choice { retry, closeAnyway, stay };
    // Tells the user how many edits are unsaved and answers their choice.
    using Ask = std::function<QCoro::Task<Choice>(int unsaved)>;
    // Whether the data is kept at close (nothing is written when it is erased).
    using KeepsData = std::function<bool()>;

    UnsavedEditsAtClose(storage::ReportService& reports, storage::DatabaseProvider& database, KeepsData keepsData,
                        Ask ask);

    // True when the window may go.
    QCoro::Task<bool> mayClose();

private:
    storage::ReportService& reports_;
    storage::DatabaseProvider& database_;
    KeepsData keepsData_;
    Ask ask_;
};

} // namespace parlavox::application
