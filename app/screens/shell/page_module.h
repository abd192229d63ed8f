#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace parlavox::screens {

// The objects of one route: created when the route is entered, released when it leaves the
// page stack. pageProperties() gives the page built for a navigation its controller (the
// module's singleton) and the navigation's argument.
class PageModule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QVariantMap pageProperties(const QVariant& argument) = 0;
};

} // namespace parlavox::screens
