// The configuration record as read from the preferences: any JSON document.
#include "app/application/app_config.h"
#include "fuzz_input.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::FuzzInput(data, size).rest());
    if (!document.isObject()) return 0;
    QJsonObject json = document.object();
    application::AppConfig::migrateLegacy(json);
    try {
        const application::AppConfig config = application::AppConfig::fromJson(json);
        (void)config.toString();
        (void)config.toJson();
    } catch (const std::exception&) {
        // A record of the wrong shape is refused; that is the parser's answer, not a fault.
    }
    return 0;
}
