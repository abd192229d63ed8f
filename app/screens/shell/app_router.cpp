/*
 * Keeps a stack of page modules in step with the view that follows its signals. navigateTo and
 * pushRoute both pass through request, which drops unknown paths and spaces navigations in time,
 * and then perform, which starts the module, updates stack_ and emits the page signal. Modules are
 * released after that signal, once the view has been told to let their pages go.
 */
#include "app_router.h"

#include "app/core/app_logger.h"
#include "app/screens/screens_log.h"

namespace parlavox::screens {

AppRouter::AppRouter(std::vector<Route> routes, Clock clock, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), clock_(std::move(clock))
{
    if (!clock_) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        clock_ = [started] { return started->elapsed(); };
    }
    delay_.setSingleShot(true);
}

AppRouter::~AppRouter()
{
    for (const Entry& entry : stack_) delete entry.module.data();
}

QString AppRouter::normalised(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

const AppRouter::Route* AppRouter::find(const QString& path) const
{
    for (const Route& route : routes_) {
        if (route.path == path) return &route;
    }
    return nullptr;
}

QString AppRouter::currentPath() const
{
    return stack_.empty() ? QString() : stack_.back().path;
}

PageModule* AppRouter::moduleOf(const QString& path) const
{
    for (const Entry& entry : stack_) {
        if (entry.path == normalised(path)) return entry.module.data();
    }
    return nullptr;
}

void AppRouter::navigateTo(const QString& path)
{
    request(Kind::Replace, normalised(path), {});
}

void AppRouter::pushRoute(const QString& path, const QVariant& argument)
{
    request(Kind::Push, normalised(path), argument);
}

void AppRouter::request(Kind kind, const QString& path, const QVariant& argument)
{
    if (!find(path)) {
        qCWarning(screensLog).noquote() << "No route for" << path;
        return;
    }
    // The newest request wins: it cancels the waiting one, and the id test in the timer's handler
    // stops a timeout that belongs to an older request.
    const quint64 id = ++requests_;
    delay_.disconnect(this);
    delay_.stop();
    const qint64 now = clock_();
    if (lastNavigation_ && now - *lastNavigation_ < kNavigationIntervalMs) {
        connect(&delay_, &QTimer::timeout, this, [this, id, kind, path, argument] {
            if (id == requests_) perform(kind, path, argument);
        });
        // Waits for the rest of the interval: 60 ms after the last navigation, that is
        // kNavigationIntervalMs less 60.
        delay_.start(int(kNavigationIntervalMs - (now - *lastNavigation_)));
        return;
    }
    perform(kind, path, argument);
}

void AppRouter::perform(Kind kind, const QString& path, const QVariant& argument)
{
    // Tested here and not in request, because the current page may have changed during the delay.
    // The route below is never null, as request has already found the path.
    if (path == currentPath()) return;
    const Route* route = find(path);
    lastNavigation_ = clock_();
    core::AppLogger::instance().info(QStringLiteral("Route: ") + path);
    PageModule* module = route->startModule ? route->startModule() : nullptr;
    if (module && !module->parent()) module->setParent(this);
    const QVariantMap properties = module ? module->pageProperties(argument) : QVariantMap();
    if (kind == Kind::Replace) {
        std::vector<Entry> leaving;
        // Swapped out first, so that slots of replaceStack already see the new path as the current
        // one.
        leaving.swap(stack_);
        stack_.push_back(Entry{path, module});
        emit replaceStack(route->page, properties);
        for (const Entry& entry : leaving) release(entry);
    } else {
        stack_.push_back(Entry{path, module});
        emit pushPage(route->page, properties);
    }
    emit currentPathChanged();
}

void AppRouter::pop()
{
    // The bottom page stays: with one entry or none there is nothing to go back to.
    if (stack_.size() < 2) return;
    const Entry leaving = stack_.back();
    stack_.pop_back();
    lastNavigation_ = clock_();
    emit popPage();
    release(leaving);
    emit currentPathChanged();
}

void AppRouter::release(const Entry& entry)
{
    // After the StackView has let go of the page that uses it.
    if (entry.module) entry.module->deleteLater();
}

} // namespace parlavox::screens
