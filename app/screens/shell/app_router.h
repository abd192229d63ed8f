#pragma once

#include "page_module.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace parlavox::screens {

// The main window's routes and page stack, followed by a QML StackView. A navigation to the
// path already shown does nothing; one requested less than 500 ms after the previous one
// waits out the rest of the 500 ms and is dropped when another was requested meanwhile.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the root module")
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentPathChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentPathChanged)

public:
    static constexpr qint64 kNavigationIntervalMs = 500;

    struct Route {
        QString path; // the page's full path: "/", "/dashboard/", "/settings/"
        QUrl page;
        std::function<PageModule*()> startModule;
    };
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit AppRouter(std::vector<Route> routes, Clock clock = {}, QObject* parent = nullptr);
    ~AppRouter() override;

    // Replaces the page stack with the path's page ("/dashboard" stands for "/dashboard/").
    Q_INVOKABLE void navigateTo(const QString& path);
    // Puts the path's page on top of the current one, with an optional argument.
    Q_INVOKABLE void pushRoute(const QString& path, const QVariant& argument = {});
    // Removes the top page (never the last one).
    Q_INVOKABLE void pop();

    QString currentPath() const;
    int depth() const { return int(stack_.size()); }
    // The module of the page with this path on the stack, if any.
    PageModule* moduleOf(const QString& path) const;

signals:
    void currentPathChanged();
    // For the StackView: replace everything, push one page, pop one page.
    void replaceStack(const QUrl& page, const QVariantMap& properties);
    void pushPage(const QUrl& page, const QVariantMap& properties);
    void popPage();

private:
    struct Entry {
        QString path;
        QPointer<PageModule> module;
    };
    enum class Kind { Replace, Push };

    void request(Kind kind, const QString& path, const QVariant& argument);
    void perform(Kind kind, const QString& path, const QVariant& argument);
    const Route* find(const QString& path) const;
    static QString normalised(const QString& path);
    void release(const Entry& entry);

    std::vector<Route> routes_;
    Clock clock_;
    std::vector<Entry> stack_;
    std::optional<qint64> lastNavigation_;
    quint64 requests_ = 0;
    QTimer delay_;
};

} // namespace parlavox::screens
