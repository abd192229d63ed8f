#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace parlavox::layout {

// What the layout needs of the model manager: the file of an instruct model.
class InstructModelFiles {
public:
    virtual ~InstructModelFiles() = default;
    // The model's file on disk, or none.
    virtual std::optional<QString> locateModelFile(const QString& modelId) const = 0;
    // Makes sure the model's file is on disk (preparing the model when it is not ready) and gives
    // its path; fails when it is still missing.
    virtual QCoro::Task<QString> ensureModelFile(const QString& modelId) = 0;
};

} // namespace parlavox::layout
