#pragma once

#include "app/layout/instruct_model_files.h"

#include "support/async.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace parlavox::testing {

// Model files by id; a missing id fails ensureModelFile as a missing download would.
class FakeModelFiles : public layout::InstructModelFiles {
public:
    std::map<QString, QString> files;
    std::optional<QString> locateModelFile(const QString& id) const override
    {
        const auto it = files.find(id);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    QCoro::Task<QString> ensureModelFile(const QString& id) override
    {
        const auto file = locateModelFile(id);
        if (!file) throw std::runtime_error("missing");
        co_return *file;
    }
};

// Writes the tiny llama model (its path holds spaces) once per test program.
inline QString tinyModel()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        const QString target = dir.path() + QStringLiteral("/tiny layout model.gguf");
        const int code = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(PARLAVOX_TOOLS_DIR "/make_tiny_llama_gguf.py"), target,
                                            QStringLiteral("--gguf-py"), QStringLiteral(PARLAVOX_GGUF_PY_DIR)});
        EXPECT_EQ(code, 0);
        path = target;
    }
    return path;
}

// The real server shares the machine with parallel builds and tests: give it time.
constexpr int kServerTimeoutMs = 240000;

template<typename T>
T awaitServer(QCoro::Task<T> task)
{
    return await(std::move(task), kServerTimeoutMs);
}

inline void awaitServer(QCoro::Task<> task)
{
    await(std::move(task), kServerTimeoutMs);
}

} // namespace parlavox::testing
